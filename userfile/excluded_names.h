#pragma once

#include <array>
#include <cstdint>
#include <cstring>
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
  // The first test of all, with bit 0x20 set in each byte looked at: 1 for
  // each hash of a short name's first four bytes (a name of less than
  // twelve bytes; one of less than four there with every byte that may
  // follow its NUL in a field), and of a long name's fifth to twelfth,
  // else 0. Almost every field's is 0, even on a board
  // whose aliases share their first letters, or ten bytes ("Zero Cool N"
  // and "Zero Cool Test N"), with some name. A table is empty when no name
  // is of its kind, and is then not looked at.
  std::vector<std::uint8_t> shortNames;
  std::vector<std::uint8_t> longNames;
  unsigned kinds = 0;  // kShortNames and kLongNames: which tables there are
  // The second, for a field that passes the first: a bit for each name of
  // less than eight bytes (cut after its NUL, bit 0x20 set in each), and
  // for a longer one a bit for its first sixteen (as `prefixes` keys them),
  // in maps of 2^kWordBitsLog bits. A field that only begins like a name,
  // as every alias of a board of "Zero Cool N" does "Zero Cool Test N",
  // mostly ends here.
  static constexpr unsigned kWordBitsLog = 12;
  std::array<std::uint64_t, (1u << kWordBitsLog) / 64> firstWords{};
  std::array<std::uint64_t, (1u << kWordBitsLog) / 64> prefixWords{};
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

inline constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;

// The high bit of each zero byte of `word`: the lowest one is the first
// zero byte's (bytes above it may be marked falsely), 0 when none is.
inline std::uint64_t zeroMarks(std::uint64_t word) {
  return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
}
// Every bit up to the lowest mark's (a byte's high bit) and that one: the
// bytes up to the first zero byte and that byte; every bit for no mark.
inline std::uint64_t throughFirstZero(std::uint64_t marks) { return marks ^ (marks - 1); }

// Eight bytes cut after their first NUL (at `zero`), with bit 0x20 set in each byte.
inline std::uint64_t foldedWord(std::uint64_t raw, size_t zero) {
  std::uint64_t word = raw | kCaseBits;
  if (zero + 1 < 8) word &= (std::uint64_t{1} << (8 * (zero + 1))) - 1;
  return word;
}

// The key of a field's first 16 bytes, from its first word and the next
// eight: equal for equal names whatever their case, rarely equal else.
inline std::uint64_t prefixKeyAfter(std::uint64_t firstWord, const char* field) {
  const std::uint64_t second = loadEightBytes(field + 8);
  const std::uint64_t folded = (second | kCaseBits) & throughFirstZero(zeroMarks(second));
  return (firstWord ^ folded * 0xBF58476D1CE4E5B9ull) | 1;
}

// Whether the bit that `hash`'s top bits name is set in `map`.
inline bool bitIn(const std::array<std::uint64_t, (1u << ExcludedNames::kWordBitsLog) / 64>& map,
                  std::uint64_t hash) {
  const auto bit = static_cast<unsigned>(hash >> (64 - ExcludedNames::kWordBitsLog));
  return (map[bit / 64] >> (bit % 64)) & 1;
}

// Which of the first test's tables there are.
inline constexpr unsigned kNoNames = 0;
inline constexpr unsigned kShortNames = 1;
inline constexpr unsigned kLongNames = 2;

// The second quick test of a field that passed the first. With long names
// only, a field's first eight bytes are taken whole: one that ends within
// them is no long name, and its key is nothing but a rare false alarm.
template <unsigned kKinds>
inline bool wordsMayBeExcluded(const ExcludedNames& excluded, const char* field) {
  const std::uint64_t first = loadEightBytes(field);
  if constexpr (kKinds == kLongNames) {
    return bitIn(excluded.prefixWords, prefixKeyAfter(first | kCaseBits, field) * excluded.multiplier);
  }
  const std::uint64_t zeros = zeroMarks(first);
  const std::uint64_t word = (first | kCaseBits) & throughFirstZero(zeros);
  if (zeros != 0) return bitIn(excluded.firstWords, word * excluded.multiplier);
  return bitIn(excluded.prefixWords, prefixKeyAfter(word, field) * excluded.multiplier);
}

// Where a field's first four bytes, or its fifth to twelfth, are in the
// tables of the first test: the same for the same bytes on every host.
inline constexpr unsigned kFirstTestBits = 16;
inline std::uint32_t fourBytes(const char* field) {
  std::uint32_t word;
  std::memcpy(&word, field, sizeof word);
  return word | 0x20202020u;
}
inline unsigned shortNameIndex(const char* field) { return (fourBytes(field) * 0x9E3779B1u) >> (32 - kFirstTestBits); }
inline unsigned longNameIndex(const char* field) {
  return static_cast<unsigned>(((loadEightBytes(field + 4) | kCaseBits) * 0x9E3779B97F4A7C15ull) >> (64 - kFirstTestBits));
}
// Whether a field may be an excluded name: the quick test before the
// others, made for the kinds of names there are.
// The first test's tables as a pass holds them, for the loop over records.
struct FirstTest {
  const std::uint8_t* shortNames;
  const std::uint8_t* longNames;
};
inline FirstTest firstTestOf(const ExcludedNames& excluded) {
  return {excluded.shortNames.data(), excluded.longNames.data()};
}
template <unsigned kKinds>
inline unsigned mayBeExcludedAs(FirstTest tables, const char* field) {
  unsigned may = 0;
  if constexpr ((kKinds & kShortNames) != 0) may = tables.shortNames[shortNameIndex(field)];
  if constexpr ((kKinds & kLongNames) != 0) may |= tables.longNames[longNameIndex(field)];
  return may;
}
// The same for both names of a record: bit 0 for the full name, bit 1 for
// the alias; 0 with no names at all. Most records fail both at the first test.
inline constexpr unsigned kFullNameMayBe = 1;
inline constexpr unsigned kAliasMayBe = 2;
inline bool anyExcludedNames(const ExcludedNames& excluded) { return excluded.kinds != kNoNames; }
template <unsigned kKinds>
inline unsigned fieldsMayBeExcludedAs(const ExcludedNames& excluded, UserRecord record,
                                      FirstTest tables) {
  if constexpr (kKinds == kNoNames) {
    return 0;
  } else {
    unsigned fields = mayBeExcludedAs<kKinds>(tables, record.bytes + kFullNameOffset) |
                      mayBeExcludedAs<kKinds>(tables, record.bytes + kAliasOffset) << 1;
    if (fields == 0) return 0;
    if ((fields & kFullNameMayBe) && !wordsMayBeExcluded<kKinds>(excluded, record.bytes + kFullNameOffset)) {
      fields &= ~kFullNameMayBe;
    }
    if ((fields & kAliasMayBe) && !wordsMayBeExcluded<kKinds>(excluded, record.bytes + kAliasOffset)) {
      fields &= ~kAliasMayBe;
    }
    return fields;
  }
}
inline unsigned fieldsMayBeExcluded(const ExcludedNames& excluded, UserRecord record) {
  const FirstTest tables = firstTestOf(excluded);
  switch (excluded.kinds) {
    case kShortNames:
      return fieldsMayBeExcludedAs<kShortNames>(excluded, record, tables);
    case kLongNames:
      return fieldsMayBeExcludedAs<kLongNames>(excluded, record, tables);
    case kShortNames | kLongNames:
      return fieldsMayBeExcludedAs<kShortNames | kLongNames>(excluded, record, tables);
    default:
      return 0;
  }
}
inline bool isExcluded(ExcludedNames& excluded, UserRecord record) {
  const unsigned fields = fieldsMayBeExcluded(excluded, record);
  return fields != 0 && isExcludedByName(excluded, record, fields);
}
// Whether some record offered so far had `name` as its full name or alias.
bool wasMatched(const ExcludedNames& excluded, std::string_view name);

}  // namespace quillory
