#include "userfile/user_file.h"

#include <gtest/gtest.h>

#include "testing/user_file_builder.h"

namespace quillory {
namespace {

using namespace quillory::testing;

TEST(FrameAfterTest, SevenCharactersPerRecordOverAndOver) {
  EXPECT_EQ(frameAfter(0), '\0');
  std::string shown;
  for (std::uint64_t c = 1; c <= 15; ++c) shown.push_back(frameAfter(c));
  EXPECT_EQ(shown, "/-\\|/-\\/-\\|/-\\/");
  EXPECT_EQ(frameAfter(7 * 1000000), '\\');  // after a whole record, always its last
}

TEST(DisplayNameTest, TakesTheChosenFieldUpToItsFirstNul) {
  const std::string sixty(60, 'n');
  const struct {
    std::string label;
    std::string record;
    std::string nameMode;
    std::optional<std::string> name;
  } cases[] = {
      {"full name", oneRecord("Ann Smith", "annie"), "", "Ann Smith"},
      {"alias", oneRecord("Ann Smith", "annie"), "ALIAS", "annie"},
      {"alias only when exactly ALIAS", oneRecord("Ann Smith", "annie"), "ALIASES", "Ann Smith"},
      {"empty alias stays empty", oneRecord("Ann Smith", ""), "ALIAS", ""},
      {"sixty bytes", oneRecord(sixty, ""), "", sixty},
      {"blanks kept", oneRecord("  Ann  ", ""), "", "  Ann  "},
      {"tail after the NUL ignored", oneRecord(std::string("Ann\0Longer Name", 15), ""), "", "Ann"},
      {"bytes unchanged", oneRecord("\x8E\xE1\xB3@X0C", ""), "", "\x8E\xE1\xB3@X0C"},
      {"full name without NUL", oneRecord(std::string(61, 'x'), "ok"), "", std::nullopt},
      {"only the chosen field counts", oneRecord(std::string(61, 'x'), "ok"), "ALIAS", "ok"},
      {"alias without NUL", oneRecord("ok", std::string(61, 'x')), "ALIAS", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> name = displayName(UserRecord{c.record.data()}, c.nameMode);
    EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.name) << c.label;
  }
}

// The pass over records held in memory: which slots of the Calls and the
// Uploads tables are filled, and how many records were offered.
TEST(OfferRecordsTest, RecordsFillTheTablesInFileOrder) {
  using Slots = std::vector<std::pair<std::string, float>>;
  const std::string noName = oneRecord(std::string(61, 'X'), "c", {.calls = 3});
  const struct {
    std::string label;
    std::string records;
    std::string nameMode;
    size_t offered;
    Slots calls;
    Slots uploads;
  } cases[] = {
      {"no records", "", "", 0, {}, {}},
      {"ranked high to low", oneRecord("A", "a", {.calls = 2, .uploads = 9}) + oneRecord("B", "b", {.calls = 5}),
       "", 2, {{"B", 5}, {"A", 2}}, {{"A", 9}}},
      {"ties keep file order", oneRecord("A", "", {.calls = 7}) + oneRecord("B", "", {.calls = 7}), "", 2,
       {{"A", 7}, {"B", 7}}, {}},
      {"aliases", oneRecord("A", "a", {.calls = 1}) + oneRecord("B", "", {.calls = 2}), "ALIAS", 2,
       {{"", 2}, {"a", 1}}, {}},
      {"calls of FFFF are -1", oneRecord("Neg", "", {.calls = 0xFFFF, .uploads = 8}), "", 1, {}, {{"Neg", 8}}},
      {"calls of 40000 are negative", oneRecord("Big", "", {.calls = 40000}), "", 1, {}, {}},
      {"stops at a record without a name",
       oneRecord("A", "a", {.calls = 1}) + noName + oneRecord("D", "d", {.calls = 4}), "", 1, {{"A", 1}}, {}},
      {"a missing NUL in the other field is never noticed",
       oneRecord("A", "a", {.calls = 1}) + noName + oneRecord("D", "d", {.calls = 4}), "ALIAS", 3,
       {{"d", 4}, {"c", 3}, {"a", 1}}, {}},
  };
  for (const auto& c : cases) {
    TopTables tables;
    ExcludedNames none;
    EXPECT_EQ(offerRecords(c.records, c.nameMode, none, tables), c.offered) << c.label;
    for (const auto& [category, slots] : {std::pair{RankCategory::Calls, c.calls}, {RankCategory::Uploads, c.uploads}}) {
      Slots filled;
      for (int slot = 1; slot <= kTopSlots && entry(tableOf(tables, category), slot).value > 0; ++slot) {
        const TopEntry e = entry(tableOf(tables, category), slot);
        filled.emplace_back(std::string(e.name), e.value);
      }
      EXPECT_EQ(filled, slots) << c.label << ", category " << static_cast<int>(category);
    }
  }
}

TEST(OfferRecordsTest, ExcludedRecordsChangeNoTable) {
  const std::string records = oneRecord("The Sysop", "sysop", {.calls = 900}) + oneRecord("Ann", "", {.calls = 3}) +
                              oneRecord("guest", std::string(61, 'x'), {.calls = 5});
  TopTables tables;
  ExcludedNames excluded(std::vector<std::string>{"SYSOP", "Guest", "Nobody"});
  EXPECT_EQ(offerRecords(records, "", excluded, tables), 3u);
  EXPECT_TRUE(excluded.wasMatched("sysop"));  // by the alias of a record
  EXPECT_TRUE(excluded.wasMatched("GUEST"));
  EXPECT_FALSE(excluded.wasMatched("Nobody"));
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 1).name, "Ann");
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 2).value, 0.0f);
  // The chosen name field must still end in a NUL.
  ExcludedNames guest(std::vector<std::string>{"guest"});
  EXPECT_EQ(offerRecords(records, "ALIAS", guest, tables), 2u);
}

// A hole of a sparse file reads as all-zero records: an empty name and
// every count 0. Such a record is below every table's bar (a table takes
// only values of at least 1) and no excluded name is empty, so skipping it
// unread changes nothing, whatever the tables hold.
TEST(HoleTest, ZeroRecordsChangeNoTableAndMatchNoName) {
  const std::string zeros(kRecordsPerRead * kUserRecordSize, '\0');
  for (const std::string& before : {std::string(), oneRecord("Ann", "a", {.calls = 3, .uploads = 1}),
                                    oneRecord("Ann", "a", {.calls = -5, .messages = 2})}) {
    for (const std::string& nameMode : {std::string(), std::string("ALIAS")}) {
      TopTables tables;
      ExcludedNames excluded(std::vector<std::string>{"Ann", "a", " "});
      offerRecords(before, nameMode, excluded, tables);
      const TopTables filled = tables;
      const bool annMatched = excluded.wasMatched("Ann");
      EXPECT_EQ(offerRecords(zeros, nameMode, excluded, tables), kRecordsPerRead);
      for (int t = 0; t < kRankCategoryCount; ++t) {
        for (int slot = 1; slot <= kTopSlots; ++slot) {
          EXPECT_EQ(entry(tables[t], slot).name, entry(filled[t], slot).name);
          EXPECT_EQ(entry(tables[t], slot).value, entry(filled[t], slot).value);
        }
      }
      EXPECT_EQ(excluded.wasMatched("Ann"), annMatched);
      EXPECT_FALSE(excluded.wasMatched(" "));
    }
  }
}

TEST(HoleTest, OnlyChunksWhollyInAHoleAreSkipped) {
  constexpr std::int64_t kChunk = kRecordsPerRead * kUserRecordSize;
  constexpr std::int64_t kToTheEnd = INT64_MAX;
  const struct {
    std::int64_t first, recordCount;
    Hole hole;
    std::int64_t skipTo;
  } cases[] = {
      {0, 1000, {1000 * 1024, kToTheEnd}, 0},            // no hole before the end
      {0, 4096, {4096, 2101248}, 0},                     // the first chunk has data
      {128, 4096, {4096, 2101248}, 2048},                // fifteen whole chunks
      {2048, 4096, {4096, 2101248}, 2048},               // this one ends past the hole
      {128, 300, {kChunk, kToTheEnd}, 300},              // to the end, the short last chunk too
      {128, 300, {kChunk, 300 * 1024 - 1}, 256},         // the short last chunk's last byte is data
      {0, std::int64_t{1} << 52, {0, kToTheEnd}, std::int64_t{1} << 52},  // 4 EiB of hole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(endOfChunksInHole(c.first, c.recordCount, c.hole), c.skipTo) << c.first << " of " << c.recordCount;
  }
}

}  // namespace
}  // namespace quillory
