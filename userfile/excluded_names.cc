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

// The first 16 bytes of a field, cut after its first NUL, with bit 0x20 set
// in each byte: equal for equal names whatever their case, rarely equal
// else, even for names that share their first 8 bytes ("Zero Cool ...").
// Never 0.
inline std::uint64_t prefixKey(const char* bytes) {
  const std::uint64_t first = loadEightBytes(bytes);
  const size_t zero = lowestZeroByte(first);
  const std::uint64_t key = foldedWord(first, zero);
  if (zero < 8) return key;
  return prefixKeyAfter(key, bytes);
}

// A name's entry in the first test's tables: a long one's by its first four
// and its ninth to twelfth bytes; a short one's by its first four and,
// after the NUL of one shorter than four, every byte a field may hold
// there (a one-byte name fills the table: every field takes the later tests).
constexpr size_t kLongName = 12;
void addToFirstTest(ExcludedNames& excluded, const std::string& name) {
  char bytes[kLongName] = {};
  std::memcpy(bytes, name.data(), std::min(name.size(), kLongName));
  if (name.size() >= kLongName) {
    excluded.longNames.resize(std::size_t{1} << kFirstTestBits, 0);
    excluded.longNames[longNameIndex(bytes)] = 1;
    excluded.kinds |= kLongNames;
    return;
  }
  excluded.shortNames.resize(std::size_t{1} << kFirstTestBits, 0);
  excluded.kinds |= kShortNames;
  const unsigned free = name.size() >= 3 ? 0 : name.size() == 2 ? 1 : 2;  // bytes after the NUL
  for (unsigned rest = 0; rest < (1u << (8 * free)); ++rest) {
    for (unsigned b = 0; b < free; ++b) bytes[3 - b] = static_cast<char>(rest >> (8 * b));
    excluded.shortNames[shortNameIndex(bytes)] = 1;
  }
}

void setBit(std::array<std::uint64_t, (1u << ExcludedNames::kWordBitsLog) / 64>& map, std::uint64_t hash) {
  const auto bit = static_cast<unsigned>(hash >> (64 - ExcludedNames::kWordBitsLog));
  map[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// The top bits of a multiplicative hash, which every bit of the key reaches.
// The multiplier is drawn for each run, so that no list of names can be made
// to crowd one slot: that would make building the set quadratic.
size_t slotOf(const std::vector<std::uint64_t>& slots, std::uint64_t key, std::uint64_t multiplier) {
  return static_cast<size_t>((key * multiplier) >> (64 - std::countr_zero(slots.size())));
}

bool hasPrefix(const std::vector<std::uint64_t>& slots, std::uint64_t key, std::uint64_t multiplier) {
  for (size_t slot = slotOf(slots, key, multiplier);; slot = (slot + 1) & (slots.size() - 1)) {
    if (slots[slot] == key) return true;
    if (slots[slot] == 0) return false;
  }
}

// Returns how many slots it stepped over.
size_t addPrefix(std::vector<std::uint64_t>& slots, std::uint64_t key, std::uint64_t multiplier) {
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

// The whole comparison, for the few fields that pass every quick test.
[[gnu::noinline]] bool fullNameMatches(ExcludedNames& excluded, std::string_view field) {
  const std::uint64_t key = wholeKey(field.data());
  if (key == 0 || !hasPrefix(excluded.wholeKeys, key, excluded.multiplier)) return false;
  const void* nul = std::memchr(field.data(), '\0', field.size());
  if (nul == nullptr) return false;
  const auto length = static_cast<size_t>(static_cast<const char*>(nul) - field.data());
  std::array<char, kNameFieldSize> bytes;
  for (size_t i = 0; i < length; ++i) bytes[i] = lowerAscii(field[i]);
  const std::string_view name(bytes.data(), length);
  const auto found = std::lower_bound(excluded.folded.begin(), excluded.folded.end(), name);
  if (found == excluded.folded.end() || *found != name) return false;
  const auto index = static_cast<size_t>(found - excluded.folded.begin());
  if (!excluded.matched[index]) {
    excluded.matched[index] = true;
    --excluded.unmatched;
  }
  return true;
}

// A field that may begin a name almost always fails this probe.
inline bool fieldIsExcluded(ExcludedNames& excluded, std::string_view field) {
  return hasPrefix(excluded.prefixes, prefixKey(field.data()), excluded.multiplier) && fullNameMatches(excluded, field);
}

}  // namespace

ExcludedNames excludedNamesOf(const std::vector<std::string>& names) {
  return excludedNamesOf(names, drawnMultiplier());
}

std::uint64_t prefixKeyOf(std::string_view name) {
  std::string bytes = folded(name);
  bytes.resize(64, '\0');
  return prefixKey(bytes.data());
}

ExcludedNames excludedNamesOf(const std::vector<std::string>& names, std::uint64_t multiplier) {
  ExcludedNames excluded;
  excluded.multiplier = multiplier | 1;
  for (const std::string& name : names) {
    // A stored name has at most 60 bytes; a longer or empty one can match no record.
    if (!name.empty() && name.size() < kNameFieldSize) excluded.folded.push_back(folded(name));
  }
  if (excluded.folded.empty()) return excluded;
  std::sort(excluded.folded.begin(), excluded.folded.end());
  excluded.folded.erase(std::unique(excluded.folded.begin(), excluded.folded.end()), excluded.folded.end());
  excluded.matched.assign(excluded.folded.size(), false);
  excluded.unmatched = excluded.folded.size();
  for (const std::string& name : excluded.folded) addToFirstTest(excluded, name);
  // A quarter full at most, so that a miss mostly ends at its first slot.
  excluded.prefixes.assign(std::bit_ceil(std::max<size_t>(64, 4 * excluded.folded.size())), 0);
  excluded.wholeKeys.assign(excluded.prefixes.size(), 0);
  for (const std::string& name : excluded.folded) {
    std::string bytes = name;
    bytes.resize(64, '\0');  // as many bytes as a field's key reads
    excluded.buildSteps += addPrefix(excluded.prefixes, prefixKey(bytes.data()), excluded.multiplier);
    const std::uint64_t first = loadEightBytes(bytes.data());
    const size_t zero = lowestZeroByte(first);
    if (zero < 8) {
      setBit(excluded.firstWords, foldedWord(first, zero) * excluded.multiplier);
    } else {
      setBit(excluded.prefixWords, prefixKey(bytes.data()) * excluded.multiplier);
    }
    excluded.buildSteps += addPrefix(excluded.wholeKeys, wholeKey(bytes.data()), excluded.multiplier);
  }
  return excluded;
}

bool isExcludedByName(ExcludedNames& excluded, UserRecord record, unsigned fields) {
  // Both fields are looked at, so that a name matched only by an alias of a
  // record left out by its full name still counts as matched.
  const bool byFullName = (fields & kFullNameMayBe) != 0 && fieldIsExcluded(excluded, fullNameField(record));
  return ((fields & kAliasMayBe) != 0 && fieldIsExcluded(excluded, aliasField(record))) || byFullName;
}

bool wasMatched(const ExcludedNames& excluded, std::string_view name) {
  const std::string key = folded(name);
  const auto found = std::lower_bound(excluded.folded.begin(), excluded.folded.end(), key);
  return found != excluded.folded.end() && *found == key &&
         excluded.matched[static_cast<size_t>(found - excluded.folded.begin())];
}

}  // namespace quillory
