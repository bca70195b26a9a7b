// The user-file pass over arbitrary records (first byte: the name mode)
// against the plain record-by-record pass: the same records read, and the
// same value and name in every slot of every table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "testing/plain_pass.h"
#include "userfile/user_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillory;
  if (size == 0) return 0;
  const std::string_view nameMode = data[0] & 1 ? "ALIAS" : "";
  const std::string_view records(reinterpret_cast<const char*>(data + 1), size - 1);
  TopTables tables;
  ExcludedNames none;
  const size_t offered = offerRecords(records, nameMode, none, tables);
  const testing::PlainPass plain = testing::plainPass(records, nameMode, {});
  if (offered != plain.read) std::abort();
  for (size_t t = 0; t < tables.size(); ++t) {
    for (int slot = 1; slot <= kTopSlots; ++slot) {
      const TopEntry e = entry(tables[t], slot);
      const auto& want = plain.tables[t].slots[static_cast<size_t>(slot - 1)];
      if (e.value != want.first || e.name != want.second) std::abort();
    }
  }
  return 0;
}
