#include "userfile/user_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "files/file_failure.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillory {
namespace {

constexpr size_t kReadSize = kRecordsPerRead * kUserRecordSize;
// The one buffer the pass reads into, page-aligned: zero pages of the
// program's own, not a mapping made and unmade for each run.
alignas(4096) char readBuffer[kReadSize];

bool usesAlias(std::string_view nameMode) { return nameMode == "ALIAS"; }

// The bytes of a name field before its first NUL; nothing when it has none.
#if defined(__SSE2__)
// The NULs of 32 bytes at once, 16 at a time: names of every length up to
// 31 without a branch, which a loop's exit on each length mispredicts. The
// 64 bytes read lie within the record.
inline std::uint32_t nulsInThirtyTwo(const char* bytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) |
         static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 16;
}
inline std::optional<std::string_view> nameInField(const char* field) {
  if (const std::uint32_t nuls = nulsInThirtyTwo(field)) {
    return std::string_view(field, static_cast<size_t>(std::countr_zero(nuls)));
  }
  const std::uint32_t nuls = nulsInThirtyTwo(field + 32) & ((std::uint32_t{1} << (kNameFieldSize - 32)) - 1);
  if (nuls == 0) return std::nullopt;
  return std::string_view(field, 32 + static_cast<size_t>(std::countr_zero(nuls)));
}
#else
// Eight bytes are looked at a time: a name is mostly much shorter than its field.
inline std::optional<std::string_view> nameInField(const char* field) {
  constexpr size_t kWords = kNameFieldSize / 8;
  for (size_t word = 0; word < kWords; ++word) {
    const size_t zero = lowestZeroByte(loadEightBytes(field + 8 * word));
    if (zero < 8) return std::string_view(field, 8 * word + zero);
  }
  for (size_t at = 8 * kWords; at < kNameFieldSize; ++at) {
    if (field[at] == '\0') return std::string_view(field, at);
  }
  return std::nullopt;
}
#endif

// The names still in the tables are copied out of the records' buffer, which
// the caller reuses; the rest, dropped again within the chunk, never are.
void keepAllNames(TopTables& tables) {
  for (TopTable& table : tables) keepNames(table);
}

bool couldEnter(UserRecord record, const TopTables& tables) {
  return calls(record) >= tableOf(tables, RankCategory::Calls).entryBar ||
         uploads(record) >= tableOf(tables, RankCategory::Uploads).entryBar ||
         downloads(record) >= tableOf(tables, RankCategory::Downloads).entryBar ||
         messages(record) >= tableOf(tables, RankCategory::Messages).entryBar ||
         uploadKilobytes(record) >= tableOf(tables, RankCategory::MegsUploaded).entryBar ||
         downloadKilobytes(record) >= tableOf(tables, RankCategory::MegsDownloaded).entryBar;
}

// The records of a block that may enter some table, in file order: each
// one's six values, table by table, and its name, which stays in the
// caller's buffer until the block is done. Left as it is between blocks:
// only the first `count` of each are read.
struct Candidates {
  static constexpr size_t kMax = 128;
  std::array<std::array<std::int32_t, kMax>, kRankCategoryCount> values;
  std::array<const char*, kMax> names;
  std::array<std::uint8_t, kMax> nameLengths;
  size_t count;

  void add(UserRecord record, std::string_view name) {
    const size_t at = count;
    values[0][at] = calls(record);
    values[1][at] = uploads(record);
    values[2][at] = downloads(record);
    values[3][at] = messages(record);
    values[4][at] = uploadKilobytes(record);
    values[5][at] = downloadKilobytes(record);
    names[at] = name.data();
    nameLengths[at] = static_cast<std::uint8_t>(name.size());
    count = at + 1;
  }
};

// Up to 15 offers of a block, highest value first: filled from the block's
// end, so each offer taken is earlier than every one held. Equal values are
// kept in the order they came (the latest first), so that ties cost no
// moves; putInOrder() then puts the earliest of each first, as the table does.
// Once full, an offer equal to the least is not taken, and the least's
// offers are chosen again from the block when some of them were left out.
struct BlockTop {
  std::array<BorrowedOffer, kTopSlots> offers;
  size_t count = 0;
  bool ties = false;          // some values are held more than once
  bool leastLeftOut = false;  // some offer of the least's value may not be held

  bool full() const { return count == kTopSlots; }
  std::int32_t least() const { return offers[count - 1].value; }
  // When full, only for an offer above least(), which drops the last.
  void addEarlier(BorrowedOffer offer) {
    // The one dropped may share the least's value: its offers are then chosen again.
    leastLeftOut |= full();
    size_t at = full() ? kTopSlots - 1 : count++;
    for (; at > 0 && offers[at - 1].value < offer.value; --at) offers[at] = offers[at - 1];
    offers[at] = offer;
    ties |= at > 0 && offers[at - 1].value == offer.value;
  }
  // Each run of equal values earliest first, and the least's slots given to
  // its earliest offers in the block when some were left out.
  void putInOrder(std::span<const std::int32_t> values, auto nameAt) {
    for (size_t first = 0, end; ties && first < count; first = end) {
      for (end = first + 1; end < count && offers[end].value == offers[first].value;) ++end;
      std::reverse(offers.begin() + static_cast<std::ptrdiff_t>(first), offers.begin() + static_cast<std::ptrdiff_t>(end));
    }
    if (!leastLeftOut) return;
    size_t slot = count;
    while (slot > 0 && offers[slot - 1].value == least()) --slot;
    for (size_t j = 0; slot < count; ++j) {
      if (values[j] == least()) offers[slot++] = {nameAt(j), values[j]};
    }
  }
};

// How many of the first `end` values there are up to the last one that is
// at least `bar` (from 1), that one included: 0 when none is. Most of a
// block's values are below the bar, and are passed over eight at a time.
inline size_t throughLastAtLeast(const std::int32_t* values, size_t end, std::int64_t bar) {
  if (bar > std::numeric_limits<std::int32_t>::max()) return 0;
  const auto least = static_cast<std::int32_t>(bar);
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi32(least - 1);
  for (; end >= 8; end -= 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + end - 8));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + end - 4));
    const __m128i atLeast = _mm_packs_epi32(_mm_cmpgt_epi32(low, below), _mm_cmpgt_epi32(high, below));
    if (const auto marks = static_cast<unsigned>(_mm_movemask_epi8(atLeast))) {
      return end - 8 + static_cast<size_t>(std::bit_width(marks)) / 2;
    }
  }
#endif
  while (end > 0 && values[end - 1] < least) --end;
  return end;
}

// Values below this are whole floats of their own: a float holds every
// whole number up to 2^24 exactly.
constexpr std::int64_t kExactFloats = std::int64_t{1} << 24;

// One table's offers of a block, but for those that cannot be in the table
// when the block is done. A later offer lands above an earlier one exactly
// when its value exceeds the earlier one's stored float, so an offer that at
// least 15 later ones of the block exceed so is pushed out by them, and so
// is everything it would have pushed out: leaving it out changes nothing but
// the work. The block is looked at from its end, and most of its values are
// passed over against the table's bar or, once 15 later ones are held, the
// least of them (where that is exact). Where every value is exact, the
// block's top fifteen are merged into the table at once; else the offers
// that stay are placed one by one, in file order.
template <RankCategory category>
void offerBlock(TopTable& table, const Candidates& block) {
  const std::int32_t* values = block.values[static_cast<size_t>(category) - 1].data();
  // The offers that stay, last first.
  std::array<std::uint8_t, Candidates::kMax> kept;
  size_t keptCount = 0;
  BlockTop top;
  // Below this an offer changes nothing: it is under the table's bar, or 15
  // later ones of the block exceed its stored float.
  std::int64_t skipBelow = table.entryBar;
  const auto nameAt = [&block](size_t j) { return std::string_view(block.names[j], block.nameLengths[j]); };
  for (size_t end = block.count; end > 0;) {
    if (values[end - 1] < skipBelow && (end = throughLastAtLeast(values, end - 1, skipBelow)) == 0) break;
    const size_t j = --end;
    const std::int32_t value = values[j];
    // Whether 15 later ones of the block exceed its stored float.
    const auto pushedOut = [&] { return top.full() && top.least() > storedValue(value); };
    if (top.full() && value <= top.least()) {
      // It pushes none of the 15 out.
      top.leastLeftOut |= value == top.least();
      if (!pushedOut()) kept[keptCount++] = static_cast<std::uint8_t>(j);
      continue;
    }
    if (!pushedOut()) kept[keptCount++] = static_cast<std::uint8_t>(j);
    top.addEarlier({nameAt(j), value});
    if (top.full()) skipBelow = std::max(table.entryBar, std::min<std::int64_t>(top.least(), kExactFloats));
  }
  if (top.count == 0) return;
  if (top.offers[0].value <= kExactFloats) {
    top.putInOrder(std::span(values, block.count), nameAt);
    placeBorrowedOffers(table, std::span(top.offers.data(), top.count));
    return;
  }
  while (keptCount-- > 0) {
    const std::uint8_t j = kept[keptCount];
    offerBorrowed(table, nameAt(j), values[j]);
  }
}

// Out of line: a block is offered once per 128 candidates, and inlined here
// it would crowd the per-record loop's registers.
[[gnu::noinline]] void offerCandidates(TopTables& tables, Candidates& block) {
  if (block.count == 0) return;
  offerBlock<RankCategory::Calls>(tableOf(tables, RankCategory::Calls), block);
  offerBlock<RankCategory::Uploads>(tableOf(tables, RankCategory::Uploads), block);
  offerBlock<RankCategory::Downloads>(tableOf(tables, RankCategory::Downloads), block);
  offerBlock<RankCategory::Messages>(tableOf(tables, RankCategory::Messages), block);
  offerBlock<RankCategory::MegsUploaded>(tableOf(tables, RankCategory::MegsUploaded), block);
  offerBlock<RankCategory::MegsDownloaded>(tableOf(tables, RankCategory::MegsDownloaded), block);
  block.count = 0;
}

}  // namespace

std::optional<std::string_view> displayName(UserRecord record, std::string_view nameMode) {
  return nameInField(record.bytes + (usesAlias(nameMode) ? kAliasOffset : kFullNameOffset));
}

char frameAfter(std::uint64_t characters) {
  constexpr char kFrames[kFramesPerRecord] = {'/', '-', '\\', '|', '/', '-', '\\'};
  return characters == 0 ? '\0' : kFrames[(characters - 1) % kFramesPerRecord];
}

namespace {

// The pass over records, made for a board with excluded names or one
// without, so that a record's quick tests are only those there are.
template <bool kAnyNames>
size_t offerRecordsAs(std::string_view records, std::string_view nameMode, ExcludedNames& excluded,
                      TopTables& tables) {
  const size_t count = records.size() / kUserRecordSize;
  // The name mode is the same for every record: its field is chosen once.
  const size_t nameOffset = usesAlias(nameMode) ? kAliasOffset : kFullNameOffset;
  Candidates block;
  block.count = 0;
  bool anyOffered = false;  // some name of `records` may be in a table
  size_t offered = count;
  for (size_t i = 0; i < count; ++i) {
    const char* record = records.data() + i * kUserRecordSize;
    const std::optional<std::string_view> name = nameInField(record + nameOffset);
    if (!name) {
      offered = i;
      break;
    }
    const UserRecord user{record};
    // A record that enters no table changes nothing, excluded or not: it is
    // asked of only while some excluded name has not been seen, for the
    // warning about names that match no one. The bars only rise, so one
    // that cannot enter now never will within the block.
    if (!couldEnter(user, tables)) {
      if constexpr (kAnyNames) {
        if (!excluded.allSeen()) excluded.leavesOut(user);
      }
      continue;
    }
    if constexpr (kAnyNames) {
      if (excluded.leavesOut(user)) continue;
    }
    block.add(user, *name);
    anyOffered = true;
    if (block.count == Candidates::kMax) offerCandidates(tables, block);
  }
  offerCandidates(tables, block);
  if (anyOffered) keepAllNames(tables);
  return offered;
}

}  // namespace

size_t offerRecords(std::string_view records, std::string_view nameMode, ExcludedNames& excluded,
                    TopTables& tables) {
  if (excluded.empty()) return offerRecordsAs<false>(records, nameMode, excluded, tables);
  return offerRecordsAs<true>(records, nameMode, excluded, tables);
}

UserFile openUserFile(InputFile file) {
  UserFile users;
  users.file = std::move(file);
  const std::int64_t length = fileLength(users.file);
  users.recordCount = length / static_cast<std::int64_t>(kUserRecordSize);
  users.tailBytes = length % static_cast<std::int64_t>(kUserRecordSize);
  return users;
}

std::int64_t endOfChunksInHole(std::int64_t first, std::int64_t recordCount, const Hole& hole) {
  constexpr auto kRecordBytes = static_cast<std::int64_t>(kUserRecordSize);
  constexpr auto kChunkRecords = static_cast<std::int64_t>(kRecordsPerRead);
  const std::int64_t chunkEnd = std::min(first + kChunkRecords, recordCount) * kRecordBytes;
  if (hole.start > first * kRecordBytes || chunkEnd > hole.end) return first;
  const std::int64_t lastInHole = hole.end / kRecordBytes;
  if (lastInHole >= recordCount) return recordCount;
  return first + (lastInHole - first) / kChunkRecords * kChunkRecords;
}

void scanRecords(const UserFile& users, std::string_view nameMode, ExcludedNames& excluded, TopTables& tables,
                 FrameSink& frames) {
  const std::int64_t length = users.recordCount * static_cast<std::int64_t>(kUserRecordSize) + users.tailBytes;
  Hole hole = nextHole(users.file, 0, length);
  ReadOnce pass;
  pass.end = users.recordCount * static_cast<std::int64_t>(kUserRecordSize);
  std::int64_t first = 0;
  while (first < users.recordCount) {
    if (first * static_cast<std::int64_t>(kUserRecordSize) >= hole.end) {
      hole = nextHole(users.file, first * static_cast<std::int64_t>(kUserRecordSize), length);
    }
    // Chunks wholly in a hole are all-zero records, which change no table
    // and match no excluded name (an empty name, every count 0, below every
    // table's bar): they are counted, never read.
    const std::int64_t skipTo = endOfChunksInHole(first, users.recordCount, hole);
    if (skipTo > first) {
      advance(frames, static_cast<std::uint64_t>(skipTo - first));
      first = skipTo;
      continue;
    }
    const auto count = static_cast<size_t>(std::min<std::int64_t>(kRecordsPerRead, users.recordCount - first));
    const std::span<char> buffer(readBuffer, count * kUserRecordSize);
    const std::int64_t at = first * static_cast<std::int64_t>(kUserRecordSize);
    const std::span<const char> chunk = viewOnceAt(users.file, pass, at, buffer);
    const size_t offered = offerRecords({chunk.data(), chunk.size()}, nameMode, excluded, tables);
    endOfView(users.file, pass, at, buffer);
    advance(frames, offered);
    if (offered < count) {
      const std::int64_t number = first + static_cast<std::int64_t>(offered) + 1;
      failOnFile("cannot read the user file", users.file.hostPath, users.file.dosPath,
                 "record " + std::to_string(number) + ", at byte " +
                     std::to_string((number - 1) * static_cast<std::int64_t>(kUserRecordSize)) +
                     ", has no NUL ending its " + (usesAlias(nameMode) ? "alias" : "full name"));
    }
    first += static_cast<std::int64_t>(count);
  }
  endReadOnce(users.file, pass);
}

}  // namespace quillory
