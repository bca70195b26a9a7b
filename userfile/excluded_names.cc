#include "userfile/excluded_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>

#include "base/ascii.h"

namespace quillory {
namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// Eight bytes cut after their first NUL (at `zero`), with bit 0x20 set in each byte.
std::uint64_t foldedWord(std::uint64_t raw, size_t zero) {
  std::uint64_t word = raw | kCaseBits;
  if (zero + 1 < 8) word &= (std::uint64_t{1} << (8 * (zero + 1))) - 1;
  return word;
}

// The key of a field's first 16 bytes, from its first word and the next
// eight: equal for equal names whatever their case, rarely equal else.
std::uint64_t prefixKeyAfter(std::uint64_t firstWord, const char* field) {
  const std::uint64_t second = loadEightBytes(field + 8);
  const std::uint64_t folded = (second | kCaseBits) & throughFirstZero(zeroMarks(second));
  return (firstWord ^ folded * 0xBF58476D1CE4E5B9ull) | 1;
}

// The first 16 bytes of a field, cut after its first NUL, with bit 0x20 set
// in each byte: equal for equal names whatever their case, rarely equal
// else, even for names that share their first 8 bytes ("Zero Cool ...").
// Never 0.
std::uint64_t prefixKey(const char* bytes) {
  const std::uint64_t first = loadEightBytes(bytes);
  const size_t zero = lowestZeroByte(first);
  const std::uint64_t key = foldedWord(first, zero);
  if (zero < 8) return key;
  return prefixKeyAfter(key, bytes);
}

// A hash of the bytes before the first NUL of `bytes` (one within the first
// 61), bit 0x20 set in each, read 8 at a time; 0 when there is no such NUL.
// Up to 64 bytes are read. Never 0 for a name.
std::uint64_t wholeKey(const char* bytes) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull;
  for (size_t at = 0; at < 64; at += 8) {
    const std::uint64_t raw = loadEightBytes(bytes + at);
    const size_t end = lowestZeroByte(raw);
    if (end == 8) {
      hash = (hash ^ (raw | kCaseBits)) * 0xBF58476D1CE4E5B9ull;
      continue;
    }
    if (at + end >= kNameFieldSize) return 0;
    const std::uint64_t kept = end == 0 ? 0 : (raw | kCaseBits) & (~std::uint64_t{0} >> (64 - 8 * end));
    hash = (hash ^ kept ^ (at + end)) * 0xBF58476D1CE4E5B9ull;
    return (hash ^ (hash >> 31)) | 1;
  }
  return 0;
}

template <typename Map>
void setBit(Map& map, std::uint64_t hash, unsigned bits) {
  const auto bit = static_cast<unsigned>(hash >> (64 - bits));
  map[bit / 64] |= std::uint64_t{1} << (bit % 64);
}
template <typename Map>
bool bitIn(const Map& map, std::uint64_t hash, unsigned bits) {
  const auto bit = static_cast<unsigned>(hash >> (64 - bits));
  return (map[bit / 64] >> (bit % 64)) & 1;
}

// The top bits of a multiplicative hash, which every bit of the key reaches.
// The multiplier is drawn for each run, so that no list of names can be made
// to crowd one slot: that would make building the set quadratic.
size_t slotOf(const std::vector<std::uint64_t>& slots, std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<size_t>((key * multiplier) >> (64 - std::countr_zero(slots.size())));
}

bool hasKey(const std::vector<std::uint64_t>& slots, std::uint64_t key, std::uint64_t multiplier) {
  for (size_t slot = slotOf(slots, key, multiplier);; slot = (slot + 1) & (slots.size() - 1)) {
    if (slots[slot] == key) return true;
    if (slots[slot] == 0) return false;
  }
}

// Returns how many slots it stepped over.
size_t addKey(std::vector<std::uint64_t>& slots, std::uint64_t key, std::uint64_t multiplier) {
  size_t slot = slotOf(slots, key, multiplier);
  size_t steps = 0;
  for (; slots[slot] != 0 && slots[slot] != key; ++steps) slot = (slot + 1) & (slots.size() - 1);
  slots[slot] = key;
  return steps;
}

// An odd multiplier that differs from run to run: the clock and where the
// stack is, mixed.
std::uint64_t drawnMultiplier() {
  const int onTheStack = 0;
  std::uint64_t z = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&onTheStack));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return (z ^ (z >> 31)) | 1;
}

// A name of this many bytes or more is long: its row's bit is its own.
constexpr size_t kLongName = 12;

}  // namespace

const std::uint64_t ExcludedNames::kNoRows[std::size_t{1} << kRowBits] = {};

ExcludedNames::ExcludedNames(const std::vector<std::string>& names) : ExcludedNames(names, drawnMultiplier()) {}

ExcludedNames::ExcludedNames(const std::vector<std::string>& names, std::uint64_t multiplier)
    : multiplier_(multiplier | 1) {
  for (const std::string& name : names) {
    if (!name.empty() && name.size() < kNameFieldSize) folded_.push_back(folded(name));
  }
  if (folded_.empty()) return;
  std::sort(folded_.begin(), folded_.end());
  folded_.erase(std::unique(folded_.begin(), folded_.end()), folded_.end());
  matched_.assign(folded_.size(), false);
  unmatched_ = folded_.size();
  rowStore_.assign(std::size_t{1} << kRowBits, 0);
  rows_ = rowStore_.data();
  // A quarter full at most, so that a miss mostly ends at its first slot.
  prefixes_.assign(std::bit_ceil(std::max<size_t>(64, 4 * folded_.size())), 0);
  wholeKeys_.assign(prefixes_.size(), 0);
  for (const std::string& name : folded_) {
    addToTheFirstTest(name);
    std::string bytes = name;
    bytes.resize(64, '\0');  // as many bytes as a field's keys read
    const std::uint64_t first = loadEightBytes(bytes.data());
    const size_t zero = lowestZeroByte(first);
    if (zero < 8) {
      setBit(firstWords_, foldedWord(first, zero) * multiplier_, kWordBitsLog);
    } else {
      setBit(prefixWords_, prefixKey(bytes.data()) * multiplier_, kWordBitsLog);
    }
    stepsToBuild_ += addKey(prefixes_, prefixKey(bytes.data()), multiplier_);
    stepsToBuild_ += addKey(wholeKeys_, wholeKey(bytes.data()), multiplier_);
  }
}

// A long name sets the bit of its row for its fifth to twelfth bytes. A
// short one sets its whole row, the row of its first four bytes, and, one
// shorter than four, the rows of every byte a field may hold after its NUL
// (a one-byte name sets every row: every field takes the later tests).
void ExcludedNames::addToTheFirstTest(const std::string& name) {
  char bytes[kLongName] = {};
  std::memcpy(bytes, name.data(), std::min(name.size(), kLongName));
  if (name.size() >= kLongName) {
    rowStore_[rowOf(bytes)] |= std::uint64_t{1} << columnOf(bytes);
    return;
  }
  const unsigned free = name.size() >= 3 ? 0 : name.size() == 2 ? 1 : 2;  // bytes after the NUL
  for (unsigned rest = 0; rest < (1u << (8 * free)); ++rest) {
    for (unsigned b = 0; b < free; ++b) bytes[3 - b] = static_cast<char>(rest >> (8 * b));
    rowStore_[rowOf(bytes)] = ~std::uint64_t{0};
  }
}

// Stage 2: a field's first eight bytes, cut after its NUL, or its first
// sixteen, against a bit a name.
bool ExcludedNames::passesTheSecondTest(const char* field) const {
  const std::uint64_t first = loadEightBytes(field);
  const std::uint64_t zeros = zeroMarks(first);
  const std::uint64_t word = (first | kCaseBits) & throughFirstZero(zeros);
  if (zeros != 0) return bitIn(firstWords_, word * multiplier_, kWordBitsLog);
  return bitIn(prefixWords_, prefixKeyAfter(word, field) * multiplier_, kWordBitsLog);
}

bool ExcludedNames::leavesOutAfterTheFirstTest(UserRecord record, bool byFullName, bool byAlias) {
  // Both fields are looked at, so that a name matched only by an alias of a
  // record left out by its full name still counts as matched.
  const bool fullName = byFullName && fieldIsExcluded(record.bytes + kFullNameOffset);
  return (byAlias && fieldIsExcluded(record.bytes + kAliasOffset)) || fullName;
}

// Stages 3 to 5: a field that may begin a name almost always fails the probe.
bool ExcludedNames::fieldIsExcluded(const char* field) {
  return hasKey(prefixes_, prefixKey(field), multiplier_) && wholeNameMatches(field);
}

bool ExcludedNames::wholeNameMatches(const char* field) {
  const std::uint64_t key = wholeKey(field);
  if (key == 0 || !hasKey(wholeKeys_, key, multiplier_)) return false;
  const void* nul = std::memchr(field, '\0', kNameFieldSize);
  if (nul == nullptr) return false;
  const auto length = static_cast<size_t>(static_cast<const char*>(nul) - field);
  std::array<char, kNameFieldSize> bytes;
  for (size_t i = 0; i < length; ++i) bytes[i] = lowerAscii(field[i]);
  const std::string_view name(bytes.data(), length);
  const auto found = std::lower_bound(folded_.begin(), folded_.end(), name);
  if (found == folded_.end() || *found != name) return false;
  const auto index = static_cast<size_t>(found - folded_.begin());
  if (!matched_[index]) {
    matched_[index] = true;
    --unmatched_;
  }
  return true;
}

bool ExcludedNames::wasMatched(std::string_view name) const {
  const std::string key = folded(name);
  const auto found = std::lower_bound(folded_.begin(), folded_.end(), key);
  return found != folded_.end() && *found == key && matched_[static_cast<size_t>(found - folded_.begin())];
}

std::uint64_t ExcludedNames::prefixKeyOf(std::string_view name) {
  std::string bytes = folded(name);
  bytes.resize(64, '\0');
  return prefixKey(bytes.data());
}

}  // namespace quillory
