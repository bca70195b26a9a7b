// The user-file pass over arbitrary records against the plain record-by-record
// pass: the same records read, and the same value and name in every slot of
// every table. The first byte holds the name mode, whether the first two
// records' names are left out, and whether the rest is records as they are or
// eight bytes a record: a name and six counters from a few values, so that
// one input makes a thousand records and chunks full of ties and candidates.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/run_failure.h"
#include "files/input_file.h"
#include "testing/plain_pass.h"
#include "userfile/user_file.h"

namespace {

// The file the whole pass reads, in a folder of its own made once (in
// memory where /dev/shm is) and removed at the exit; empty where none could
// be made. Never destroyed, so that the exit's removal can still name it.
const std::string& usersFile() {
  static const std::string* const path = [] {
    std::string folder = std::filesystem::exists("/dev/shm") ? "/dev/shm/quillory-fuzz-XXXXXX" : "/tmp/quillory-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return new std::string();
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(usersFile()).parent_path()); });
    return new std::string(folder + "/users.dat");
  }();
  return *path;
}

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
  const testing::PlainPass plain = testing::plainPass(records, nameMode, names);
  const auto sameAsPlain = [&plain](const TopTables& tables) {
    for (size_t t = 0; t < tables.size(); ++t) {
      for (int slot = 1; slot <= kTopSlots; ++slot) {
        const TopEntry e = entry(tables[t], slot);
        const auto& want = plain.tables[t].slots[static_cast<size_t>(slot - 1)];
        if (e.value != want.first || e.name != want.second) return false;
      }
    }
    return true;
  };
  TopTables tables;
  ExcludedNames excluded(names);
  const size_t offered = offerRecords(records, nameMode, excluded, tables);
  if (offered != plain.read || !sameAsPlain(tables)) std::abort();
  // The whole pass over the same records in a file, read and mapped.
  const std::string& users = usersFile();
  if (users.empty()) return 0;
  std::FILE* file = std::fopen(users.c_str(), "wb");
  if (file == nullptr || std::fwrite(records.data(), 1, records.size(), file) != records.size() || std::fclose(file) != 0) {
    std::abort();
  }
  for (const char* readPass : {"pread", "mapped"}) {
    setenv("QUILLORY_READ_PASS", readPass, 1);
    TopTables passed;
    ExcludedNames left(names);
    FrameSink frames;
    try {
      scanRecords(openUserFile(openForReading({users}, "the user file")), nameMode, left, passed, frames);
      if (frames.records != plain.read) std::abort();
    } catch (const RunFailure&) {
      // A record without a NUL ends the pass, where the plain one stops.
      if (plain.read >= records.size() / kUserRecordSize) std::abort();
    }
    if (!sameAsPlain(passed)) std::abort();
  }
  return 0;
}
