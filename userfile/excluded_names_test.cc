#include "userfile/excluded_names.h"

#include <gtest/gtest.h>

#include "testing/user_file_builder.h"

namespace quillory {
namespace {

using namespace quillory::testing;

TEST(ExcludedNamesTest, FullNameOrAliasFoldingOnlyAsciiLetters) {
  ExcludedNames excluded = excludedNamesOf({"The Sysop", "guest", "\x8E" "mile", "Ann "});
  const struct {
    std::string label;
    std::string fullName;
    std::string alias;
    bool left;
  } cases[] = {
      {"full name", "The Sysop", "x", true},
      {"alias", "Someone", "guest", true},
      {"ASCII case folded", "THE SYSOP", "", true},
      {"alias case folded", "", "GuEsT", true},
      {"CP437 letters compared exactly", "\x84mile", "", false},
      {"CP437 letter as written", "\x8E" "MILE", "", true},
      {"a prefix of the name", "The Sys", "", false},
      {"a name the excluded one is a prefix of", "The Sysop2", "guests", false},
      {"blanks count", "Ann", "", false},
      {"trailing blank as written", "Ann ", "", true},
      {"field without a NUL matches nothing", std::string(61, 'g'), "", false},
  };
  for (const auto& c : cases) {
    const std::string record = UserFileBuilder().addRecord(c.fullName, c.alias, {}).bytes;
    EXPECT_EQ(isExcluded(excluded, UserRecord{record.data()}), c.left) << c.label;
  }
  const std::string sysop = UserFileBuilder().addRecord("The Sysop", "", {}).bytes;
  ExcludedNames none = excludedNamesOf({});
  EXPECT_FALSE(isExcluded(none, UserRecord{sysop.data()}));
  ExcludedNames tooLong = excludedNamesOf({std::string(61, 'x')});
  EXPECT_FALSE(isExcluded(tooLong, UserRecord{sysop.data()}));
}

}  // namespace
}  // namespace quillory
