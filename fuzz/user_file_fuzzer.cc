// The user-file pass over arbitrary records (first byte: the name mode, and
// whether the first two records' names are left out) against the plain record-by-record pass: the same records read, and the
// same value and name in every slot of every table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/plain_pass.h"
#include "userfile/user_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillory;
  if (size == 0) return 0;
  const std::string_view nameMode = data[0] & 1 ? "ALIAS" : "";
  const std::string_view records(reinterpret_cast<const char*>(data + 1), size - 1);
  // Now and then the names of the first two records are left out, so that
  // every name is seen early and later records are looked up only where
  // they matter.
  std::vector<std::string> names;
  if (data[0] & 2) {
    for (size_t at = 0; at + kUserRecordSize <= records.size() && at < 2 * kUserRecordSize; at += kUserRecordSize) {
      const UserRecord record{records.data() + at};
      for (const std::string_view field : {fullNameField(record), aliasField(record)}) {
        // A configuration never gives an empty name.
        const std::string_view name = field.substr(0, field.find('\0'));
        if (!name.empty()) names.emplace_back(name);
      }
    }
  }
  TopTables tables;
  ExcludedNames excluded = excludedNamesOf(names);
  const size_t offered = offerRecords(records, nameMode, excluded, tables);
  const testing::PlainPass plain = testing::plainPass(records, nameMode, names);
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
