#include "ranking/top_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

// Makes room for the candidate above the first slot it exceeds and stores its
// value there; the name storage the slot now uses, or nothing when it enters
// no slot.
TopTable::NameBytes* makeRoom(TopTable& table, std::int32_t value) {
  const double candidate = value;
  size_t slot = 0;
  while (slot < kTopSlots && !(candidate > static_cast<double>(table.values[slot]))) ++slot;
  if (slot == kTopSlots) return nullptr;
  // The name storage of the entry dropping out of slot 15 takes the new name.
  const std::uint8_t freed = table.nameOf[kTopSlots - 1];
  // A fixed number of entries move down one, whatever the slot, which costs
  // less than moving just those above slot 15; what passes it is never read.
  // Through a copy of known size, which the compiler turns into a few moves.
  std::array<float, kTopSlots - 1> values;
  std::array<std::uint8_t, kTopSlots - 1> names;
  std::memcpy(values.data(), &table.values[slot], sizeof values);
  std::memcpy(names.data(), &table.nameOf[slot], sizeof names);
  std::memcpy(&table.values[slot + 1], values.data(), sizeof values);
  std::memcpy(&table.nameOf[slot + 1], names.data(), sizeof names);
  table.values[slot] = static_cast<float>(value);
  table.nameOf[slot] = freed;
  table.entryBar = static_cast<std::int64_t>(table.values[kTopSlots - 1]) + 1;
  return &table.names[freed];
}

void copyName(TopTable::NameBytes& stored, std::string_view name) {
  stored.length = static_cast<std::uint8_t>(std::min(name.size(), kMaxNameLength));
  stored.borrowed = nullptr;
  if (stored.length > 0) std::memcpy(stored.bytes.data(), name.data(), stored.length);
}

}  // namespace

std::int64_t storedValueInIntegers(std::int32_t value) {
  constexpr int kFloatDigits = 24;  // binary digits of a float's significand
  const std::int64_t whole = value;
  std::uint64_t magnitude = static_cast<std::uint64_t>(whole < 0 ? -whole : whole);
  const int dropped = std::max(0, static_cast<int>(std::bit_width(magnitude)) - kFloatDigits);
  if (dropped > 0) {
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    const std::uint64_t rest = magnitude & ((half << 1) - 1);
    std::uint64_t kept = magnitude >> dropped;
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    magnitude = kept << dropped;
  }
  const auto stored = static_cast<std::int64_t>(magnitude);
  return whole < 0 ? -stored : stored;
}

void placeOffer(TopTable& table, std::string_view name, std::int32_t value) {
  if (TopTable::NameBytes* stored = makeRoom(table, value)) copyName(*stored, name);
}

void placeBorrowedOffer(TopTable& table, std::string_view name, std::int32_t value) {
  if (TopTable::NameBytes* stored = makeRoom(table, value)) {
    stored->length = static_cast<std::uint8_t>(std::min(name.size(), kMaxNameLength));
    stored->borrowed = name.data();
  }
}

void placeBorrowedOffers(TopTable& table, std::span<const BorrowedOffer> highestFirst) {
  // An offer goes above a table entry exactly when it exceeds the entry's
  // stored value (the offer's float is exact); else the entry, offered
  // earlier, stays above it. The m-th offer placed takes the name storage
  // of the entry m places from the end, which drops out.
  std::array<float, kTopSlots> values;
  std::array<std::uint8_t, kTopSlots> nameOf;
  size_t slot = 0;
  size_t fromTable = 0;
  size_t m = 0;
  const auto placeOffer = [&] {
    const BorrowedOffer& offer = highestFirst[m];
    const std::uint8_t freed = table.nameOf[kTopSlots - 1 - m++];
    TopTable::NameBytes& stored = table.names[freed];
    stored.length = static_cast<std::uint8_t>(std::min(offer.name.size(), kMaxNameLength));
    stored.borrowed = offer.name.data();
    values[slot] = static_cast<float>(offer.value);
    nameOf[slot++] = freed;
  };
  const auto keepEntry = [&] {
    values[slot] = table.values[fromTable];
    nameOf[slot++] = table.nameOf[fromTable++];
  };
  // The offers above the table's first entry, as on a board whose counters
  // rise, are compared with no other.
  const size_t offers = std::min(highestFirst.size(), size_t{kTopSlots});
  while (m < offers && static_cast<float>(highestFirst[m].value) > table.values[0]) placeOffer();
  while (slot < kTopSlots) {
    if (m < offers && static_cast<float>(highestFirst[m].value) > table.values[fromTable]) {
      placeOffer();
    } else {
      keepEntry();
    }
  }
  std::memcpy(table.values.data(), values.data(), sizeof values);
  std::memcpy(table.nameOf.data(), nameOf.data(), sizeof nameOf);
  table.entryBar = static_cast<std::int64_t>(table.values[kTopSlots - 1]) + 1;
}

void keepNames(TopTable& table) {
  for (TopTable::NameBytes& stored : table.names) {
    // A copy of known size, which the compiler makes a few moves; the bytes
    // past the name's length are never read.
    if (stored.borrowed != nullptr) std::memcpy(stored.bytes.data(), std::exchange(stored.borrowed, nullptr), kMaxNameLength);
  }
}

TopEntry entry(const TopTable& table, int slot) {
  if (slot < 1 || slot > kTopSlots) throw std::out_of_range("slot");
  const auto k = static_cast<size_t>(slot - 1);
  const TopTable::NameBytes& name = table.names[table.nameOf[k]];
  return {std::string_view(name.borrowed != nullptr ? name.borrowed : name.bytes.data(), name.length),
          table.values[k]};
}

}  // namespace quillory
