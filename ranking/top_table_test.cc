/*
 * Checks the ranking table from two sides: fixed cases whose slots are written out by hand, and
 * random rounds compared with a simpler way to the same answer. The full starting table and the
 * slots expected of it are built separately, and short lists are padded to fifteen slots before
 * they are compared. The random tests seed their generators with constants, so a failing round
 * comes back the same on the next run. Where names are borrowed, keepNames runs before the slots
 * are read back.
 */
#include "ranking/top_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quillory {
namespace {

struct Slot {
  std::string name;
  float value;
};

std::vector<Slot> slotsOf(const TopTable& table) {
  // Names are copied into strings because the views that entry() gives last only until the table's
  // next offer.
  std::vector<Slot> slots;
  for (int slot = 1; slot <= kTopSlots; ++slot) slots.push_back({std::string(entry(table, slot).name), entry(table, slot).value});
  return slots;
}

// "v" and a number; built by append, which GCC 12 does not misread as an overlap.
std::string named(const char* prefix, int n) {
  std::string name(prefix);
  name.append(std::to_string(n));
  return name;
}

// Expected slots: the given ones, then empty slots up to fifteen.
std::vector<Slot> expected(std::vector<Slot> filled) {
  filled.resize(kTopSlots, Slot{"", 0.0f});
  return filled;
}

void expectSlots(const TopTable& table, const std::vector<Slot>& want, const std::string& label) {
  const std::vector<Slot> got = slotsOf(table);
  // The loop runs over `want`, so a list shorter than fifteen would leave the lower slots
  // unchecked; expected() pads it first.
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << label << ", slot " << i + 1;
    // Comparing bits rather than values also tells 0.0 from -0.0, so an empty slot must hold
    // exactly 0.0f.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i].value), std::bit_cast<std::uint32_t>(want[i].value))
        << label << ", slot " << i + 1 << ": " << got[i].value << " vs " << want[i].value;
  }
}

// Slots 1 to 15 holding 150, 140, ..., 10 under the names v150 ... v10.
TopTable tenToOneFifty() {
  TopTable table;
  // Offered highest first, so each value takes the next empty slot and nothing moves. Slot 15 ends
  // at 10, which makes 11 the lowest value that still enters.
  for (int v = 150; v >= 10; v -= 10) offer(table, named("v", v), v);
  return table;
}

std::vector<Slot> tenToOneFiftyWith(int insertAt, Slot slot) {
  std::vector<Slot> slots;
  for (int v = 150; v >= 10; v -= 10) slots.push_back({named("v", v), static_cast<float>(v)});
  // With insertAt 2 and the value 145 the list becomes 150, 145, 140 and so on down to 20: v10 is
  // pushed off the end. With 0 the table is expected unchanged.
  if (insertAt > 0) {
    slots.insert(slots.begin() + (insertAt - 1), slot);
    slots.pop_back();
  }
  return slots;
}

TEST(TopTableTest, NewTableIsEmpty) { expectSlots(TopTable{}, expected({}), "new table"); }

TEST(TopTableTest, OffersToAFullTable) {
  const struct {
    int value;
    int slot;  // where it lands, 0 for ignored
  } cases[] = {{10, 0}, {11, 15}, {145, 2}, {200, 1}, {-5, 0}, {0, 0}};
  // The values 10 and 11 stand on either side of the entry bar: 10 only equals slot 15 and is
  // ignored, while 11 exceeds it and replaces it.
  for (const auto& c : cases) {
    TopTable table = tenToOneFifty();
    offer(table, "new", c.value);
    expectSlots(table, tenToOneFiftyWith(c.slot, {"new", static_cast<float>(c.value)}),
                named("offer ", c.value));
  }
}

TEST(TopTableTest, OfferSequences) {
  // A candidate is compared exactly but stored rounded, which decides two of these cases. 16777217
  // is stored as 16777216.0f, so the same value offered again exceeds it and lands above.
  // 2147483647 is stored as 2147483648.0f, so its repeat does not exceed it and lands below.
  const struct {
    std::string label;
    std::vector<std::pair<std::string, int>> offers;
    std::vector<Slot> slots;
  } cases[] = {
      {"ties keep offer order", {{"A", 7}, {"B", 7}, {"C", 7}}, {{"A", 7}, {"B", 7}, {"C", 7}}},
      {"zero and negative never enter", {{"Z", 0}, {"N", -1}, {"M", -2147483647 - 1}}, {}},
      {"16,777,217 twice", {{"first", 16777217}, {"second", 16777217}},
       {{"second", 16777216.0f}, {"first", 16777216.0f}}},
      {"kilobytes ordered as offered", {{"k1001", 1001}, {"k1049", 1049}}, {{"k1049", 1049}, {"k1001", 1001}}},
      {"same name twice", {{"Sam", 5}, {"Sam", 9}}, {{"Sam", 9}, {"Sam", 5}}},
      {"largest counter", {{"max", 2147483647}, {"next", 2147483647}}, {{"max", 2147483648.0f}, {"next", 2147483648.0f}}},
      {"rounded to even", {{"odd", 16777219}}, {{"odd", 16777220.0f}}},
  };
  for (const auto& c : cases) {
    TopTable table;
    for (const auto& [name, value] : c.offers) offer(table, name, value);
    expectSlots(table, expected(c.slots), c.label);
  }
}

// For random offers below 2^24 (exact in a float) the table is the first
// fifteen positive values of a stable sort, highest first.
TEST(TopTableTest, MatchesAStableSortOfTheOffers) {
  std::mt19937 random(42);
  for (int round = 0; round < 2000; ++round) {
    const int count = static_cast<int>(random() % 60);
    // From 2 up to 2^24. Small ranges give many ties; taking off a quarter of the range below
    // mixes in zero and negative values. A range of 4 gives -1 to 2.
    const int range = 1 << (1 + random() % 24);
    TopTable table;
    std::vector<Slot> offers;
    for (int i = 0; i < count; ++i) {
      const int value = static_cast<int>(random() % static_cast<unsigned>(range)) - range / 4;
      const std::string name = named("u", i);
      offer(table, name, value);
      if (value > 0) offers.push_back({name, static_cast<float>(value)});
    }
    // The sort must be stable: equal values have to keep the order they were offered in, as the
    // table keeps them.
    std::stable_sort(offers.begin(), offers.end(), [](const Slot& a, const Slot& b) { return a.value > b.value; });
    if (offers.size() > kTopSlots) offers.resize(kTopSlots);
    expectSlots(table, expected(offers), named("round ", round));
    // One failing round is enough; going on could repeat the failure for each round left.
    if (HasFailure()) break;
  }
}

// Offers placed in one merge land as they do placed one by one: on tables
// filled in part or whole, with values tied within the offers and with the
// table's entries. Names are 60 readable bytes, as a record's field is.
TEST(TopTableTest, OffersMergedAtOnceLandAsOneByOne) {
  std::mt19937 random(7);
  std::vector<std::string> names;
  // The added NULs make 60 bytes readable from each name's start, which keepNames copies whole.
  // The list is complete before any view into it is taken, so no string moves under a borrowed
  // name.
  for (int i = 0; i < 60; ++i) names.push_back(named("u", i) + std::string(60, '\0'));
  const auto nameOf = [&names](size_t k) { return std::string_view(names[k].data(), names[k].find('\0')); };
  for (int round = 0; round < 2000; ++round) {
    const int range = 1 + static_cast<int>(random() % 40);
    TopTable merged;
    TopTable oneByOne;
    // Up to 29 offers against 15 slots leave the table empty, part filled or full. Both tables get
    // the same ones.
    for (int i = static_cast<int>(random() % 30); i-- > 0;) {
      const int value = 1 + static_cast<int>(random() % static_cast<unsigned>(range));
      offer(merged, nameOf(static_cast<size_t>(i)), value);
      offer(oneByOne, nameOf(static_cast<size_t>(i)), value);
    }
    std::vector<BorrowedOffer> offers;
    for (int i = static_cast<int>(random() % 16); i-- > 0;) {
      // Names start at index 30, past those used for filling, so a slot's name tells which side an
      // entry came from even when values tie.
      offers.push_back({nameOf(30 + offers.size()), 1 + static_cast<std::int32_t>(random() % static_cast<unsigned>(range))});
    }
    // placeBorrowedOffers requires highest first with ties in offer order; the loop below gives
    // the other table that same order.
    std::stable_sort(offers.begin(), offers.end(), [](const BorrowedOffer& a, const BorrowedOffer& b) { return a.value > b.value; });
    placeBorrowedOffers(merged, offers);
    for (const BorrowedOffer& o : offers) offerBorrowed(oneByOne, o.name, o.value);
    keepNames(merged);
    keepNames(oneByOne);
    for (int slot = 1; slot <= kTopSlots; ++slot) {
      EXPECT_EQ(entry(merged, slot).value, entry(oneByOne, slot).value) << "round " << round << ", slot " << slot;
      EXPECT_EQ(entry(merged, slot).name, entry(oneByOne, slot).name) << "round " << round << ", slot " << slot;
    }
    // Slots can agree while the bars differ, and a wrong bar would admit or refuse later
    // candidates wrongly.
    EXPECT_EQ(merged.entryBar, oneByOne.entryBar) << "round " << round;
    if (HasFailure()) break;
  }
}

// Values past 2^24 round to the nearest float, ties to even, on every host.
TEST(TopTableTest, StoredValueIsTheNearestFloat) {
  // Floats lie 2 apart from 2^24, 4 apart from 2^25 and 128 apart just below 2^31. 16777219 is
  // midway between 16777218 and 16777220 and goes to the even one, 16777220; 2147483584 is midway
  // too and goes up to 2147483648, while 2147483583 goes down.
  const std::pair<std::int32_t, std::int64_t> cases[] = {
      {0, 0}, {1, 1}, {-5, -5}, {16777215, 16777215}, {16777216, 16777216}, {16777217, 16777216},
      {16777218, 16777218}, {16777219, 16777220}, {33554433, 33554432}, {33554434, 33554432},
      {33554435, 33554436}, {33554438, 33554440}, {-16777217, -16777216}, {-16777219, -16777220},
      {2147483583, 2147483520}, {2147483584, 2147483648}, {2147483647, 2147483648},
      {-2147483647 - 1, -2147483648LL}};
  for (const auto& [value, stored] : cases) {
    EXPECT_EQ(storedValue(value), stored) << value;
    EXPECT_EQ(storedValueInIntegers(value), stored) << value;
  }
  // And as this host's floats hold them, rounded through memory.
  std::mt19937 random(7);
  for (int i = 0; i < 100000; ++i) {
    const auto value = static_cast<std::int32_t>(random());
    // Being volatile, the float is really stored and read back, which drops any extra precision a
    // register might keep.
    volatile float held = static_cast<float>(value);
    ASSERT_EQ(storedValue(value), static_cast<std::int64_t>(held)) << value;
    ASSERT_EQ(storedValueInIntegers(value), static_cast<std::int64_t>(held)) << value;
  }
}

}  // namespace
}  // namespace quillory
