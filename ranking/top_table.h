#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillory {

// The six ranked statistics, in table order.
enum class RankCategory { Calls = 1, Uploads, Downloads, Messages, MegsUploaded, MegsDownloaded };

inline constexpr int kRankCategoryCount = 6;
inline constexpr int kTopSlots = 15;
inline constexpr size_t kMaxNameLength = 60;

// One slot as read back: the display name (empty in a slot never filled) and
// the value (0.0 in a slot never filled). The name stays valid until the
// table's next offer.
struct TopEntry {
  std::string_view name;
  float value = 0.0f;
};

// Fifteen slots, slot 1 the highest. Values never increase down the table;
// the filled slots are 1 to k, each at least 1.0; equal values stand in the
// order they were offered.
struct TopTable {
  struct NameBytes {
    std::uint8_t length = 0;
    // Where the name is while it is still in the caller's buffer (see
    // placeBorrowedOffer); else the name is in `bytes`.
    const char* borrowed = nullptr;
    std::array<char, kMaxNameLength> bytes;
  };
  // Slot k holds values[k] and the name kept in names[nameOf[k]]. Moving an
  // entry moves its value and the index of its name, never the name itself.
  // Past slot 15 the arrays hold nothing that is read: room for moving a
  // fixed number of entries down, whatever the slot.
  static constexpr size_t kRoom = 2 * kTopSlots;
  std::array<float, kRoom> values{};
  std::array<std::uint8_t, kRoom> nameOf{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  std::array<NameBytes, kTopSlots> names{};
  // The smallest whole value that exceeds slot 15: the stored floats are all
  // whole numbers, so a candidate enters exactly when it is at least this.
  // 64-bit, since slot 15 may hold 2147483648.0f, above every 32-bit value.
  std::int64_t entryBar = 1;
};

using TopTables = std::array<TopTable, kRankCategoryCount>;

// Places a candidate that strictly exceeds some slot's value (compared
// exactly, as doubles) above the first such slot, moving the rest down and
// dropping slot 15. The value is stored as the nearest float; a name longer
// than 60 bytes keeps its first 60.
void placeOffer(TopTable& table, std::string_view name, std::int32_t value);
// The same, but the name is only pointed to, not copied: it must stay as it
// is until keepNames(table), and 60 bytes from its start must be readable (a
// record's name field), which keepNames copies whole. The pass gives the
// names of a chunk this way and copies only those still in the table when
// the chunk is done.
void placeBorrowedOffer(TopTable& table, std::string_view name, std::int32_t value);
void keepNames(TopTable& table);

// A candidate whose name is only pointed to, as placeBorrowedOffer takes it.
struct BorrowedOffer {
  std::string_view name;
  std::int32_t value;
};
// Places offers exactly as placeBorrowedOffer would, one after another in
// the order given, for offers given highest value first (equal values in
// the order they were offered), each value a whole float of its own (from 1
// to 2^24): in one merge of the two ordered lists, at most 15 steps.
void placeBorrowedOffers(TopTable& table, std::span<const BorrowedOffer> highestFirst);

// Offers a candidate to the table; one that does not exceed slot 15 costs
// this one integer comparison and changes nothing.
inline void offer(TopTable& table, std::string_view name, std::int32_t value) {
  if (value >= table.entryBar) placeOffer(table, name, value);
}
inline void offerBorrowed(TopTable& table, std::string_view name, std::int32_t value) {
  if (value >= table.entryBar) placeBorrowedOffer(table, name, value);
}

// The whole number the float nearest `value` holds (ties to even), worked out
// in integers: a cast to float may keep more than a float's precision in an
// x87 register (32-bit x86), and then compares as another number.
std::int64_t storedValueInIntegers(std::int32_t value);

// The same, as cheaply as the host allows: asked for each candidate of each
// table.
inline std::int64_t storedValue(std::int32_t value) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
  // A conversion to float rounds to a float's precision here, ties to even.
  return static_cast<std::int64_t>(static_cast<float>(value));
#else
  // A value of magnitude up to 2^24 is its own float, as most values are.
  constexpr std::int32_t kExactLimit = 1 << 24;
  if (value >= -kExactLimit && value <= kExactLimit) return value;
  return storedValueInIntegers(value);
#endif
}

// Slot 1 to 15 of a table.
TopEntry entry(const TopTable& table, int slot);

inline TopTable& tableOf(TopTables& tables, RankCategory category) {
  return tables[static_cast<size_t>(category) - 1];
}

inline const TopTable& tableOf(const TopTables& tables, RankCategory category) {
  return tables[static_cast<size_t>(category) - 1];
}

}  // namespace quillory
