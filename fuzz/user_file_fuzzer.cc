// The user-file pass over arbitrary records (first byte: the name mode):
// every table's values never increase, its filled slots are 1 to k, each at
// least 1.0, and the pass stops exactly at the first record without a name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "userfile/user_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillory;
  if (size == 0) return 0;
  const std::string_view nameMode = data[0] & 1 ? "ALIAS" : "";
  const std::string_view records(reinterpret_cast<const char*>(data + 1), size - 1);
  TopTables tables;
  ExcludedNames none;
  const size_t offered = offerRecords(records, nameMode, none, tables);
  const size_t whole = records.size() / kUserRecordSize;
  if (offered > whole || (offered < whole && displayName({records.data() + offered * kUserRecordSize}, nameMode))) {
    std::abort();
  }
  for (const TopTable& table : tables) {
    for (int slot = 1; slot <= kTopSlots; ++slot) {
      const TopEntry e = entry(table, slot);
      if ((e.value != 0.0f && e.value < 1.0f) || (slot > 1 && entry(table, slot - 1).value < e.value)) std::abort();
      if (e.value == 0.0f && !e.name.empty()) std::abort();
    }
  }
  return 0;
}
