#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// The six ranked statistics, in table order.
enum class RankCategory { Calls = 1, Uploads, Downloads, Messages, MegsUploaded, MegsDownloaded };

inline constexpr int kRankCategoryCount = 6;
inline constexpr int kTopSlots = 15;

struct TopEntry {
  std::string name;  // the display name, 0 to 60 bytes; empty in a slot never filled
  float value = 0.0f;
};

// Fifteen slots, slot 1 the highest. Values never increase down the table;
// the filled slots are 1 to k, each at least 1.0; equal values stand in the
// order they were offered.
struct TopTable {
  std::array<TopEntry, kTopSlots> slots;
};

using TopTables = std::array<TopTable, kRankCategoryCount>;

// Places the candidate above the first slot whose value it strictly exceeds
// (compared exactly, as doubles), moving the rest down and dropping slot 15;
// does nothing when it exceeds none. The value is stored as the nearest float.
void offer(TopTable& table, std::string_view name, std::int32_t value);

// Slot 1 to 15 of a table.
const TopEntry& entry(const TopTable& table, int slot);

TopTable& tableOf(TopTables& tables, RankCategory category);
const TopTable& tableOf(const TopTables& tables, RankCategory category);

}  // namespace quillory
