/*
 * Checks the ownership rules and the mode text on literal values, so no real files or root rights
 * are needed. The tables pair an input with its expected answer, and many neighbouring rows differ
 * in one bit or id to show which one decides. The remaining tests call the functions directly.
 */
#include "files/path_trust.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(PathTrustTest, WhoBesidesRootCanChangeADirectory) {
  const struct {
    FileOwnership directory;
    ChangedBy by;
  } cases[] = {
      {{0, 0, 040755}, ChangedBy::NoOne},
      {{0, 0, 040775}, ChangedBy::NoOne},  // root's own group
      {{0, 2000, 040775}, ChangedBy::Group},
      {{0, 2000, 040755}, ChangedBy::NoOne},
      {{0, 0, 040777}, ChangedBy::Everyone},
      {{0, 2000, 040777}, ChangedBy::Everyone},
      {{0, 0, 041777}, ChangedBy::NoOne},  // sticky, as /tmp
      {{0, 2000, 041775}, ChangedBy::NoOne},
      {{2001, 2000, 040755}, ChangedBy::Owner},
      {{2001, 2000, 040555}, ChangedBy::Owner},  // its owner may make it writable
      {{2001, 2000, 041777}, ChangedBy::Owner},  // and rename anything in it, sticky or not
  };
  // The mode is printed in octal on failure, to match the notation of the table.
  for (const auto& c : cases) {
    EXPECT_EQ(whoCanChangeDirectory(c.directory), c.by) << std::oct << c.directory.mode << " " << c.directory.user;
  }
}

// Group 0 is used throughout, which shows that a group-writable file is reported even for root's
// own group, where a directory would not be.
TEST(PathTrustTest, WhoBesidesRootCanChangeAFile) {
  EXPECT_EQ(whoCanChangeFile({0, 0, 0100644}), ChangedBy::NoOne);
  EXPECT_EQ(whoCanChangeFile({0, 0, 0100664}), ChangedBy::Group);
  EXPECT_EQ(whoCanChangeFile({0, 0, 0100646}), ChangedBy::Everyone);
  EXPECT_EQ(whoCanChangeFile({0, 0, 0010600}), ChangedBy::NoOne);  // a pipe of the program's own
}

// The last two directories can both be changed, by Owner and by Everyone; the earlier one must be
// reported.
TEST(PathTrustTest, FirstChangeableDirectoryOnTheWay) {
  const std::vector<WalkedDirectory> way = {
      {"/", {0, 0, 040755}}, {"/srv", {0, 0, 040755}}, {"/srv/bbs", {2001, 2000, 040775}}, {"/srv/bbs/GEN", {0, 0, 040777}}};
  const std::optional<Changeable> first = firstChangeable(way);
  // ASSERT ends the test here when nothing was found, before `first` is dereferenced.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->shown, "/srv/bbs");
  EXPECT_EQ(first->by, ChangedBy::Owner);
  // The first two entries, "/" and "/srv", are root's with mode 040755, so there is nothing to
  // report.
  EXPECT_FALSE(firstChangeable(std::span(way).first(2)));
}

// The rows cover a special bit with and without execute: 041777 ends in 't' and 041776 in 'T'.
TEST(PathTrustTest, ModeAsLsShowsIt) {
  const struct {
    std::uint32_t mode;
    std::string text;
  } cases[] = {
      {040755, "drwxr-xr-x"}, {0100644, "-rw-r--r--"}, {041777, "drwxrwxrwt"}, {041776, "drwxrwxrwT"},
      {0104755, "-rwsr-xr-x"}, {0102644, "-rw-r-Sr--"}, {0120777, "lrwxrwxrwx"}, {010600, "prw-------"},
      {020666, "crw-rw-rw-"}, {060660, "brw-rw----"}, {0140755, "srwxr-xr-x"},
  };
  for (const auto& c : cases) EXPECT_EQ(modeText(c.mode), c.text) << std::oct << c.mode;
}

}  // namespace
}  // namespace quillory
