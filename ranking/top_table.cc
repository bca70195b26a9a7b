#include "ranking/top_table.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quillory {

void placeOffer(TopTable& table, std::string_view name, std::int32_t value) {
  const double candidate = value;
  size_t slot = 0;
  while (slot < kTopSlots && !(candidate > static_cast<double>(table.values[slot]))) ++slot;
  if (slot == kTopSlots) return;
  // The name storage of the entry dropping out of slot 15 takes the new name.
  const std::uint8_t freed = table.nameOf[kTopSlots - 1];
  const size_t moved = kTopSlots - 1 - slot;
  std::memmove(&table.values[slot + 1], &table.values[slot], moved * sizeof(float));
  std::memmove(&table.nameOf[slot + 1], &table.nameOf[slot], moved);
  table.values[slot] = static_cast<float>(value);
  table.nameOf[slot] = freed;
  TopTable::NameBytes& stored = table.names[freed];
  stored.length = static_cast<std::uint8_t>(std::min(name.size(), kMaxNameLength));
  if (stored.length > 0) std::memcpy(stored.bytes.data(), name.data(), stored.length);
  table.entryBar = static_cast<std::int64_t>(table.values[kTopSlots - 1]) + 1;
}

TopEntry entry(const TopTable& table, int slot) {
  if (slot < 1 || slot > kTopSlots) throw std::out_of_range("slot");
  const auto k = static_cast<size_t>(slot - 1);
  const TopTable::NameBytes& name = table.names[table.nameOf[k]];
  return {std::string_view(name.bytes.data(), name.length), table.values[k]};
}

}  // namespace quillory
