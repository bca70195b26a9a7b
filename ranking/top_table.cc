#include "ranking/top_table.h"

#include <algorithm>

namespace quillory {

void offer(TopTable& table, std::string_view name, std::int32_t value) {
  const double candidate = value;
  // Most offers on a large board fall below the last slot; they cost this one test.
  if (!(candidate > static_cast<double>(table.slots.back().value))) return;
  auto slot = table.slots.begin();
  while (!(candidate > static_cast<double>(slot->value))) ++slot;
  // The entry dropping out of slot 15 rotates up to the insertion slot and is
  // overwritten there, so its name's storage is reused.
  std::rotate(slot, table.slots.end() - 1, table.slots.end());
  slot->name.assign(name);
  slot->value = static_cast<float>(value);
}

const TopEntry& entry(const TopTable& table, int slot) { return table.slots.at(static_cast<size_t>(slot - 1)); }

TopTable& tableOf(TopTables& tables, RankCategory category) {
  return tables[static_cast<size_t>(category) - 1];
}

const TopTable& tableOf(const TopTables& tables, RankCategory category) {
  return tables[static_cast<size_t>(category) - 1];
}

}  // namespace quillory
