#include "userfile/user_file.h"

#include <algorithm>
#include <array>
#include <functional>
#include <bit>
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

// The records of a block that may enter some table, in file order, with
// their names, which stay in the caller's buffer until the block is done.
// Once every excluded name has been seen, a candidate is looked up in them
// only if it would stay in some table or push another out: on a board where
// every record is a candidate, most never are.
struct Candidates {
  static constexpr size_t kMax = 128;
  enum Exclusion : std::uint8_t { kNotLookedUp, kIn, kExcluded };
  std::array<UserRecord, kMax> records{};
  std::array<std::string_view, kMax> names;
  std::array<Exclusion, kMax> exclusion;
  size_t count = 0;
  size_t lookedUpBefore = 0;  // the candidates before this one were looked up as they came

};

// Whether candidate `j` of the block is not excluded, looked up at most once.
bool isIn(Candidates& block, size_t j, ExcludedNames& excluded) {
  if (block.exclusion[j] == Candidates::kNotLookedUp) {
    block.exclusion[j] = isExcluded(excluded, block.records[j]) ? Candidates::kExcluded : Candidates::kIn;
  }
  return block.exclusion[j] == Candidates::kIn;
}

template <RankCategory category>
std::int32_t valueOf(UserRecord record) {
  if constexpr (category == RankCategory::Calls) return calls(record);
  if constexpr (category == RankCategory::Uploads) return uploads(record);
  if constexpr (category == RankCategory::Downloads) return downloads(record);
  if constexpr (category == RankCategory::Messages) return messages(record);
  if constexpr (category == RankCategory::MegsUploaded) return uploadKilobytes(record);
  if constexpr (category == RankCategory::MegsDownloaded) return downloadKilobytes(record);
}

// One table's offers of a block, in file order, but for those that cannot be
// in the table when the block is done. A later offer lands above an earlier
// one exactly when its value exceeds the earlier one's stored float, so an
// offer that at least 15 later ones of the block exceed so is pushed out by
// them, and so is everything it would have pushed out: leaving it out
// changes nothing but the work.
template <RankCategory category, bool kLookUp>
void offerBlock(TopTables& tables, Candidates& block, ExcludedNames& excluded) {
  TopTable& table = tableOf(tables, category);
  // The offers that are kept, last first, with their values.
  std::array<std::uint8_t, Candidates::kMax> kept;
  std::array<std::int32_t, Candidates::kMax> keptValues;
  size_t keptCount = 0;
  // The 15 largest values offered after the one looked at, smallest first.
  std::array<std::int32_t, kTopSlots> later;
  size_t laterCount = 0;
  const auto smallestFirst = std::greater<std::int32_t>();
  for (size_t j = block.count; j-- > 0;) {
    const std::int32_t value = valueOf<category>(block.records[j]);
    // Below the table's bar now, it is below it at any later time.
    if (value < table.entryBar) continue;
    const bool full = laterCount == kTopSlots;
    const bool staysIn = !full || !(later[0] > storedValue(value));
    const bool pushesOut = full && value > later[0];
    // An offer that neither stays nor pushes another out changes nothing.
    if (!staysIn && !pushesOut) continue;
    if constexpr (kLookUp) {
      if (!isIn(block, j, excluded)) continue;
    }
    if (staysIn) {
      kept[keptCount] = static_cast<std::uint8_t>(j);
      keptValues[keptCount++] = value;
    }
    if (!full) {
      later[laterCount++] = value;
      std::push_heap(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(laterCount), smallestFirst);
    } else if (pushesOut) {
      std::pop_heap(later.begin(), later.end(), smallestFirst);
      later[kTopSlots - 1] = value;
      std::push_heap(later.begin(), later.end(), smallestFirst);
    }
  }
  while (keptCount-- > 0) offerBorrowed(table, block.names[kept[keptCount]], keptValues[keptCount]);
}

template <bool kLookUp>
void offerAll(TopTables& tables, Candidates& block, ExcludedNames& excluded) {
  offerBlock<RankCategory::Calls, kLookUp>(tables, block, excluded);
  offerBlock<RankCategory::Uploads, kLookUp>(tables, block, excluded);
  offerBlock<RankCategory::Downloads, kLookUp>(tables, block, excluded);
  offerBlock<RankCategory::Messages, kLookUp>(tables, block, excluded);
  offerBlock<RankCategory::MegsUploaded, kLookUp>(tables, block, excluded);
  offerBlock<RankCategory::MegsDownloaded, kLookUp>(tables, block, excluded);
}

// Out of line: a block is offered once per 128 candidates, and inlined here
// it would crowd the per-record loop's registers.
[[gnu::noinline]] void offerCandidates(TopTables& tables, Candidates& block, ExcludedNames& excluded) {
  if (block.count == 0) return;
  if (anyExcludedNames(excluded) && block.lookedUpBefore < block.count) {
    std::fill_n(block.exclusion.begin(), block.lookedUpBefore, Candidates::kIn);
    std::fill(block.exclusion.begin() + static_cast<std::ptrdiff_t>(block.lookedUpBefore),
              block.exclusion.begin() + static_cast<std::ptrdiff_t>(block.count), Candidates::kNotLookedUp);
    offerAll<true>(tables, block, excluded);
  } else {
    offerAll<false>(tables, block, excluded);
  }
  block.count = 0;
  block.lookedUpBefore = 0;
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

// The pass over records, made for the kinds of excluded names there are
// (kNoNames, kShortNames, kLongNames or both), so that a record's quick
// tests look only at the tables there are.
template <unsigned kKinds>
size_t offerRecordsAs(std::string_view records, std::string_view nameMode, ExcludedNames& excluded,
                      TopTables& tables) {
  const size_t count = records.size() / kUserRecordSize;
  // The name mode is the same for every record: its field is chosen once.
  const size_t nameOffset = usesAlias(nameMode) ? kAliasOffset : kFullNameOffset;
  Candidates block;
  bool anyOffered = false;  // some name of `records` may be in a table
  size_t offered = count;
  // Held here, as the tables, so that the loop need not read them anew.
  bool unseen = excluded.unmatched != 0;  // some excluded name is not seen yet
  const FirstTest firstTest = firstTestOf(excluded);
  for (size_t i = 0; i < count; ++i) {
    const char* record = records.data() + i * kUserRecordSize;
    const std::optional<std::string_view> name = nameInField(record + nameOffset);
    if (!name) {
      offered = i;
      break;
    }
    const UserRecord user{record};
    // A record that enters no table changes nothing, excluded or not: it is
    // looked up only while some excluded name has not been seen, for the
    // warning about names that match no one. The bars only rise, so one
    // that cannot enter now never will within the block.
    if (!couldEnter(user, tables)) {
      if (!unseen) continue;
      if (const unsigned fields = fieldsMayBeExcludedAs<kKinds>(excluded, user, firstTest)) {
        isExcludedByName(excluded, user, fields);
        unseen = excluded.unmatched != 0;
      }
      continue;
    }
    // While some name is unseen every candidate is looked up now, so that
    // the warning is right; after that, only the candidates that matter.
    if (unseen) {
      const unsigned fields = fieldsMayBeExcludedAs<kKinds>(excluded, user, firstTest);
      const bool left = fields != 0 && isExcludedByName(excluded, user, fields);
      unseen = excluded.unmatched != 0;
      if (left) continue;
      block.lookedUpBefore = block.count + 1;
    }
    block.records[block.count] = user;
    block.names[block.count] = *name;
    anyOffered = true;
    if (++block.count == Candidates::kMax) {
      offerCandidates(tables, block, excluded);
      unseen = excluded.unmatched != 0;
    }
  }
  offerCandidates(tables, block, excluded);
  if (anyOffered) keepAllNames(tables);
  return offered;
}

}  // namespace

size_t offerRecords(std::string_view records, std::string_view nameMode, ExcludedNames& excluded,
                    TopTables& tables) {
  switch (excluded.kinds) {
    case kShortNames:
      return offerRecordsAs<kShortNames>(records, nameMode, excluded, tables);
    case kLongNames:
      return offerRecordsAs<kLongNames>(records, nameMode, excluded, tables);
    case kShortNames | kLongNames:
      return offerRecordsAs<kShortNames | kLongNames>(records, nameMode, excluded, tables);
    default:
      return offerRecordsAs<kNoNames>(records, nameMode, excluded, tables);
  }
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
    const std::span<char> chunk(readBuffer, count * kUserRecordSize);
    readOnceAt(users.file, pass, first * static_cast<std::int64_t>(kUserRecordSize), chunk);
    const size_t offered = offerRecords({chunk.data(), chunk.size()}, nameMode, excluded, tables);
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
