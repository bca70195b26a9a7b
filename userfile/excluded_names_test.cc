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
  ExcludedNames excluded({"The Sysop", "guest", "\x8E" "mile", "Ann "});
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
    EXPECT_EQ(excluded.leavesOut(UserRecord{record.data()}), c.left) << c.label;
  }
  const std::string sysop = UserFileBuilder().addRecord("The Sysop", "", {}).bytes;
  ExcludedNames none(std::vector<std::string>{});
  EXPECT_FALSE(none.leavesOut(UserRecord{sysop.data()}));
  ExcludedNames tooLong({std::string(61, 'x')});
  EXPECT_FALSE(tooLong.leavesOut(UserRecord{sysop.data()}));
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
    ExcludedNames excluded(set);
    for (const std::string& name : set) {
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
      for (const char garbage : {'\0', 'x', '\xFF', ' '}) {
        std::string record = UserFileBuilder().addRecord("", upper, {}).bytes;
        std::fill(record.begin() + kAliasOffset + name.size() + 1, record.begin() + kAliasOffset + kNameFieldSize,
                  garbage);
        EXPECT_TRUE(excluded.leavesOut(UserRecord{record.data()})) << name << " then " << int(garbage);
        std::string other = name;
        other.back() = other.back() == 'q' ? 'r' : 'q';
        const std::string near = UserFileBuilder().addRecord(other, "", {}).bytes;
        EXPECT_FALSE(excluded.leavesOut(UserRecord{near.data()})) << other;
      }
    }
  }
}

// Short and long names that share their first bytes (one row of the first
// test for both kinds), none on the board at first: each is found only by
// its own record, and the names seen are told apart from those still unseen.
TEST(ExcludedNamesTest, UnseenNamesOfBothKindsSharingTheirFirstBytes) {
  const std::vector<std::string> names = {"Gue", "Guest", "Guest Accou", "Guest Account", "Guest Account Two",
                                          "New User Account", "New", "New User Acc"};
  ExcludedNames excluded(names);
  const std::string near[] = {"Gu", "Guests", "Guest Accoun", "Guest Account Tw", "New User Account!", "Ne", "New "};
  for (const std::string& other : near) {
    const std::string record = UserFileBuilder().addRecord(other, other, {}).bytes;
    EXPECT_FALSE(excluded.leavesOut(UserRecord{record.data()})) << other;
  }
  EXPECT_FALSE(excluded.allSeen());
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string record = UserFileBuilder().addRecord("Someone", names[i], {}).bytes;
    EXPECT_TRUE(excluded.leavesOut(UserRecord{record.data()})) << names[i];
    for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(excluded.wasMatched(names[k]), k <= i) << names[i] << ", " << names[k];
    EXPECT_EQ(excluded.allSeen(), i + 1 == names.size()) << names[i];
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
    if ((ExcludedNames::prefixKeyOf(name) * kFixed) >> (64 - slotBits) == 0) crowded.push_back(std::move(name));
  }
  ASSERT_EQ(crowded.size(), kNames);
  // Under the fixed hash they crowd it: each new name steps over the others.
  EXPECT_GE(ExcludedNames(crowded, kFixed).stepsToBuild(), kNames * kNames / 4);
  ExcludedNames drawn(crowded);
  EXPECT_LE(drawn.stepsToBuild(), 2 * ExcludedNames(plain).stepsToBuild() + kNames);
  for (const std::string& name : {crowded.front(), crowded.back()}) {
    const std::string record = UserFileBuilder().addRecord(name, "x", {}).bytes;
    EXPECT_TRUE(drawn.leavesOut(UserRecord{record.data()})) << name;
  }
}

}  // namespace
}  // namespace quillory
