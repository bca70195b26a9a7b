#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userfile/user_record.h"

namespace quillory {

// The users the sysop leaves out of every table: names compared with ASCII
// letters folded to one case and every other byte exactly.
struct ExcludedNames {
  std::vector<std::string> folded;  // sorted
  std::vector<bool> matched;        // beside `folded`: some record had the name
  size_t unmatched = 0;             // names that no record has had yet
  // The first test of all: 1 for each pair of first two bytes, bit 0x20 set
  // in each, that a name begins with, else 0; almost every field's is 0.
  // Indexed by the first byte plus 256 times the second.
  std::vector<std::uint8_t> firstTwo;
  // A quick first test that almost every record fails: the first 16 bytes of
  // each name (up to its end) with bit 0x20 set in each, in an open-addressed
  // hash set of a power-of-two size, at most a quarter full; 0 is an empty slot.
  std::vector<std::uint64_t> prefixes;
  // The last test before the names are compared: a hash of each whole name,
  // bit 0x20 set in each byte, in a set of the same kind, so that a field
  // that only begins like a name costs a few operations per 8 bytes.
  std::vector<std::uint64_t> wholeKeys;
  // The two sets' hash: odd, and drawn for each run.
  std::uint64_t multiplier = 1;
  // The slots stepped over while the sets were built: how crowded they are.
  size_t buildSteps = 0;
};

ExcludedNames excludedNamesOf(const std::vector<std::string>& names);
// The same with a given multiplier, and the first key of a name: for the
// test that builds names to crowd one slot.
ExcludedNames excludedNamesOf(const std::vector<std::string>& names, std::uint64_t multiplier);
std::uint64_t prefixKeyOf(std::string_view name);

// Whether the record's full name or alias (each up to its NUL; a field
// without one matches nothing) is one of the excluded names; notes in
// `excluded` which names matched. `fields` says which of them may be (from fieldsMayBeExcluded); the others
// are not looked at.
bool isExcludedByName(ExcludedNames& excluded, UserRecord record, unsigned fields);

// Where a field's first two bytes are in `firstTwo`.
inline unsigned firstTwoIndex(const char* field) {
  return (static_cast<unsigned char>(field[0]) | static_cast<unsigned>(static_cast<unsigned char>(field[1])) << 8) |
         0x2020u;
}
// Whether a field may begin an excluded name: the quick test before the others.
inline unsigned mayBeExcluded(const ExcludedNames& excluded, const char* field) {
  return excluded.firstTwo[firstTwoIndex(field)];
}
// The same for both names of a record: bit 0 for the full name, bit 1 for
// the alias; 0 with no names at all. No branch: most records fail both.
inline constexpr unsigned kFullNameMayBe = 1;
inline constexpr unsigned kAliasMayBe = 2;
inline unsigned fieldsMayBeExcluded(const ExcludedNames& excluded, UserRecord record) {
  if (excluded.firstTwo.empty()) return 0;
  return mayBeExcluded(excluded, record.bytes + kFullNameOffset) |
         mayBeExcluded(excluded, record.bytes + kAliasOffset) << 1;
}
inline bool isExcluded(ExcludedNames& excluded, UserRecord record) {
  const unsigned fields = fieldsMayBeExcluded(excluded, record);
  return fields != 0 && isExcludedByName(excluded, record, fields);
}
// Whether some record offered so far had `name` as its full name or alias.
bool wasMatched(const ExcludedNames& excluded, std::string_view name);

}  // namespace quillory
