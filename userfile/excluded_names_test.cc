#include "userfile/excluded_names.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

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

// The quick tests look at a field's first bytes, and at more of a long
// name's; what follows a name's NUL in its field is whatever the board left
// there. A name of each length is found in any case and after any bytes,
// with short and long names together and each kind alone, and a field that
// differs from it in one byte is not.
TEST(ExcludedNamesTest, NamesOfEveryLengthAfterAnyBytes) {
  std::vector<std::string> names;
  for (const size_t length : {1, 2, 3, 4, 7, 8, 11, 12, 13, 16, 60}) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name.push_back(static_cast<char>('a' + (i * 7 + length) % 26));
    names.push_back(name);
  }
  const std::vector<std::vector<std::string>> sets = {
      names, {names.begin(), names.begin() + 7}, {names.begin() + 7, names.end()}};
  for (const std::vector<std::string>& set : sets) {
    ExcludedNames excluded = excludedNamesOf(set);
    for (const std::string& name : set) {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
      for (const char garbage : {'\0', 'x', '\xFF', ' '}) {
        std::string record = UserFileBuilder().addRecord("", upper, {}).bytes;
        std::fill(record.begin() + kAliasOffset + name.size() + 1, record.begin() + kAliasOffset + kNameFieldSize,
                  garbage);
        EXPECT_TRUE(isExcluded(excluded, UserRecord{record.data()})) << name << " then " << int(garbage);
        std::string other = name;
        other.back() = other.back() == 'q' ? 'r' : 'q';
        const std::string near = UserFileBuilder().addRecord(other, "", {}).bytes;
        EXPECT_FALSE(isExcluded(excluded, UserRecord{near.data()})) << other;
      }
    }
  }
}

// Names made to crowd one slot of a fixed hash, as a list could be built
// against one: under the multiplier drawn for each run they spread as other
// names do, so the set is built in linear time, and each is still found.
TEST(ExcludedNamesTest, NamesMadeToCrowdOneSlotAreBuiltInLinearTime) {
  constexpr size_t kNames = 500;
  constexpr std::uint64_t kFixed = 0x9E3779B97F4A7C15ull;
  const int slotBits = std::countr_zero(std::bit_ceil(4 * kNames));
  std::vector<std::string> crowded;
  std::vector<std::string> plain;
  // Names that differ in their first bytes, each its own key; a bound on
  // the search keeps a fault from running on.
  for (std::uint64_t i = 0; crowded.size() < kNames && i < 20'000'000; ++i) {
    std::string name = std::to_string(i) + " Guest";
    if (plain.size() < kNames) plain.push_back(name);
    if ((prefixKeyOf(name) * kFixed) >> (64 - slotBits) == 0) crowded.push_back(std::move(name));
  }
  ASSERT_EQ(crowded.size(), kNames);
  // Under the fixed hash they crowd it: each new name steps over the others.
  EXPECT_GE(excludedNamesOf(crowded, kFixed).buildSteps, kNames * kNames / 4);
  ExcludedNames drawn = excludedNamesOf(crowded);
  EXPECT_LE(drawn.buildSteps, 2 * excludedNamesOf(plain).buildSteps + kNames);
  for (const std::string& name : {crowded.front(), crowded.back()}) {
    const std::string record = UserFileBuilder().addRecord(name, "x", {}).bytes;
    EXPECT_TRUE(isExcluded(drawn, UserRecord{record.data()})) << name;
  }
}

}  // namespace
}  // namespace quillory
