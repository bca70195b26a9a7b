// The user-file pass over arbitrary records against the plain record-by-record
// pass: the same records read, and the same value and name in every slot of
// every table. The first byte holds the name mode, whether the first two
// records' names are left out, and whether the rest is records as they are or
// eight bytes a record: a name and six counters from a few values, so that
// one input makes a thousand records and chunks full of ties and candidates.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/plain_pass.h"
#include "userfile/user_file.h"

namespace {

// Eight bytes a record: a name of 64 and six counters of 16 values, around
// the tables' bars and a float's precision.
std::string recordsOfFewValues(std::string_view input) {
  using namespace quillory;
  static constexpr std::int32_t kFew[16] = {0, 1, 2, 3, 5, 8, 100, 1000, (1 << 24) - 1, 1 << 24, (1 << 24) + 1,
                                            (1 << 24) + 3, (1 << 25) + 1, 2147483647, -1, 40000};
  static constexpr size_t kCounterOffsets[5] = {kUploadsOffset, kDownloadsOffset, kUploadKilobytesOffset,
                                                kDownloadKilobytesOffset, kMessagesOffset};
  std::string records;
  for (size_t at = 0; at + 8 <= input.size(); at += 8) {
    std::string record(kUserRecordSize, '\0');
    const auto byte = [&](size_t k) { return static_cast<std::uint8_t>(input[at + k]); };
    const std::string name = "User " + std::to_string(byte(0) % 64);
    record.replace(kFullNameOffset, name.size(), name);
    record.replace(kAliasOffset, name.size(), name);
    encodeInt16(record.data() + kCallsOffset, static_cast<std::int16_t>(byte(1) | byte(7) << 8));
    for (size_t k = 0; k < 5; ++k) encodeInt32(record.data() + kCounterOffsets[k], kFew[byte(2 + k) % 16]);
    records += record;
  }
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillory;
  if (size == 0) return 0;
  const std::string_view nameMode = data[0] & 1 ? "ALIAS" : "";
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string records = data[0] & 4 ? recordsOfFewValues(input) : input;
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
  ExcludedNames excluded(names);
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
