#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "userfile/user_record.h"

namespace quillory {

inline constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;

// The high bit of each zero byte of `word`: the lowest one is the first
// zero byte's (bytes above it may be marked falsely), 0 when none is.
inline std::uint64_t zeroMarks(std::uint64_t word) {
  return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
}
// Every bit up to the lowest mark's (a byte's high bit) and that one: the
// bytes up to the first zero byte and that byte; every bit for no mark.
inline std::uint64_t throughFirstZero(std::uint64_t marks) { return marks ^ (marks - 1); }

// The users the sysop leaves out of every table: names compared with ASCII
// letters folded to one case and every other byte exactly. The pass asks
// one question of a record, leavesOut(); almost every field is answered by
// the first of the stages below, which look at more of it as it passes each:
//   1. the first test, one lookup: a row for the field's first four bytes,
//      in which a name of under twelve bytes sets every bit and a longer one
//      the bit for its fifth to twelfth bytes;
//   2. the second test: a bit for a short name's first eight bytes (cut
//      after its NUL), or for a longer one's first sixteen;
//   3. a hash set of the first sixteen bytes of every name;
//   4. a hash set of every whole name;
//   5. the names themselves, folded and sorted, and which have matched.
// Bit 0x20 is set in each byte a test looks at, so case never counts there.
class ExcludedNames {
 public:
  ExcludedNames() = default;  // no one
  // Names of 1 to 60 bytes; an empty or longer one can match no record.
  explicit ExcludedNames(const std::vector<std::string>& names);
  // The same with a given multiplier for the hash sets, which are otherwise
  // keyed anew for each run: for the test of names made to crowd a slot.
  ExcludedNames(const std::vector<std::string>& names, std::uint64_t multiplier);
  // Moved, never copied: the first test points into its own rows.
  ExcludedNames(ExcludedNames&&) = default;
  ExcludedNames& operator=(ExcludedNames&&) = default;
  ExcludedNames(const ExcludedNames&) = delete;
  ExcludedNames& operator=(const ExcludedNames&) = delete;

  bool empty() const { return folded_.empty(); }
  // Whether every name has been matched by some record asked of so far.
  bool allSeen() const { return unmatched_ == 0; }
  // Whether the record's full name or alias (each up to its NUL; a field
  // without one matches nothing) is excluded; notes which names matched.
  bool leavesOut(UserRecord record) {
    const bool byFullName = mayExclude(record.bytes + kFullNameOffset);
    const bool byAlias = mayExclude(record.bytes + kAliasOffset);
    return (byFullName || byAlias) && leavesOutAfterTheFirstTest(record, byFullName, byAlias);
  }
  // Whether some record asked of had `name` as its full name or alias.
  bool wasMatched(std::string_view name) const;
  // The slots stepped over while the hash sets were built: how crowded they are.
  size_t stepsToBuild() const { return stepsToBuild_; }

  // The key of a name's first sixteen bytes, as stage 3 keys it.
  static std::uint64_t prefixKeyOf(std::string_view name);

 private:
  static constexpr unsigned kRowBits = 13;  // 8192 rows of 64 bits: 64 KiB
  static constexpr unsigned kWordBitsLog = 12;
  using WordMap = std::array<std::uint64_t, (1u << kWordBitsLog) / 64>;

  // Stage 1, inline: one lookup, and the column's bit for a row of long names only.
  bool mayExclude(const char* field) const {
    const std::uint64_t row = rows_[rowOf(field)];
    if (row == 0) return false;
    return (row == ~std::uint64_t{0} || ((row >> columnOf(field)) & 1) != 0) && passesTheSecondTest(field);
  }
  static unsigned rowOf(const char* field) {
    std::uint32_t word;
    std::memcpy(&word, field, sizeof word);
    return ((word | 0x20202020u) * 0x9E3779B1u) >> (32 - kRowBits);
  }
  static unsigned columnOf(const char* field) {
    return static_cast<unsigned>(((loadEightBytes(field + 4) | kCaseBits) * 0x9E3779B97F4A7C15ull) >> 58);
  }
  void addToTheFirstTest(const std::string& name);
  bool passesTheSecondTest(const char* field) const;
  bool leavesOutAfterTheFirstTest(UserRecord record, bool byFullName, bool byAlias);
  bool fieldIsExcluded(const char* field);
  bool wholeNameMatches(const char* field);

  static const std::uint64_t kNoRows[std::size_t{1} << kRowBits];
  std::vector<std::uint64_t> rowStore_;  // stage 1's rows, when there are names
  const std::uint64_t* rows_ = kNoRows;  // rowStore_'s, or rows of nothing
  WordMap firstWords_{};                // stage 2, names under eight bytes
  WordMap prefixWords_{};               // stage 2, longer names
  std::vector<std::uint64_t> prefixes_;   // stage 3: an open-addressed set, at most a quarter full; 0 is empty
  std::vector<std::uint64_t> wholeKeys_;  // stage 4: the same
  std::uint64_t multiplier_ = 1;        // the sets' hash: odd
  std::vector<std::string> folded_;     // stage 5, sorted
  std::vector<bool> matched_;           // beside folded_
  size_t unmatched_ = 0;
  size_t stepsToBuild_ = 0;
};

}  // namespace quillory
