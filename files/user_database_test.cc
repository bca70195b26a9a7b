/*
 * Checks the passwd and group parsers on fixed text, so the results do not depend on the machine's
 * accounts. The samples mix good lines with a note, a blank line, bad numbers and near-miss names.
 */
#include "files/user_database.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// As a static build reads them.
constexpr std::string_view kPasswd =
    "root:x:0:0:root:/root:/bin/bash\n"
    "# a note\n"
    "\n"
    "broken:x:notanumber:1::/:/bin/sh\n"
    "bbs:x:2001:2000:The board:/srv/bbs:/bin/sh\n"
    "nogroup-given:x:2003:\n"
    "last:x:2004:2004::/:/bin/sh";
// The bbs group lists no members, dialout has bbs last in its list, and doors holds only longer
// names that begin with bbs.
constexpr std::string_view kGroups =
    "root:x:0:\n"
    "bbs:x:2000:\n"
    "dialout:x:20:sysop,bbs\n"
    "doors:x:3000:bbsx,bbs2\n"
    "games:x:60:bbs";

TEST(UserDatabaseTest, AccountsByNumber) {
  const std::optional<Account> bbs = accountIn(kPasswd, 2001);
  ASSERT_TRUE(bbs);
  EXPECT_EQ(bbs->name, "bbs");
  EXPECT_EQ(bbs->group, 2000u);
  EXPECT_EQ(accountIn(kPasswd, 0)->name, "root");
  EXPECT_EQ(accountIn(kPasswd, 2004)->name, "last");  // no line end after it
  // The line has a fourth field, but it is empty and so no number.
  EXPECT_FALSE(accountIn(kPasswd, 2003));  // no group
  EXPECT_FALSE(accountIn(kPasswd, 2002));
  EXPECT_FALSE(accountIn("", 0));
}

// By name, as "~bbs/dos" asks, with the home directory of each.
TEST(UserDatabaseTest, AccountsByNameAndTheirHomes) {
  const std::optional<Account> bbs = accountNamedIn(kPasswd, "bbs");
  ASSERT_TRUE(bbs);
  EXPECT_EQ(bbs->user, 2001u);
  EXPECT_EQ(bbs->home, "/srv/bbs");
  EXPECT_EQ(accountIn(kPasswd, 0)->home, "/root");
  // A prefix of a name is no match.
  EXPECT_FALSE(accountNamedIn(kPasswd, "bb"));
  EXPECT_FALSE(accountNamedIn(kPasswd, "broken"));  // no number
  EXPECT_FALSE(accountNamedIn(kPasswd, ""));
}

TEST(UserDatabaseTest, GroupsByNumberAndByMember) {
  EXPECT_EQ(groupNameIn(kGroups, 2000), "bbs");
  EXPECT_EQ(groupNameIn(kGroups, 60), "games");
  EXPECT_FALSE(groupNameIn(kGroups, 1234));
  // Group 2000 is absent: sharing the name bbs does not make the account a listed member, and a
  // primary group is not looked at here.
  EXPECT_EQ(groupsWithMember(kGroups, "bbs"), (std::vector<std::uint32_t>{20, 60}));
  EXPECT_TRUE(groupsWithMember(kGroups, "bb").empty());
  EXPECT_TRUE(groupsWithMember(kGroups, "nobody").empty());
}

}  // namespace
}  // namespace quillory
