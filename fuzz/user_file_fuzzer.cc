// The user-file pass over arbitrary bytes (first byte: the name mode). Every
// table's values never increase and its filled slots are 1 to k, each at
// least 1.0. Where all offers are below 2^24 (exact as floats) the table must
// equal the first fifteen positive offers of a stable sort, highest first, of
// the records offered before the pass ended; above that, a larger counter may
// pass a smaller one that rounds to the same float.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/run.h"
#include "files/run_failure.h"
#include "ranking/top_table.h"
#include "userfile/user_file.h"
#include "userfile/user_record.h"

namespace {

using namespace quillory;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Offer {
  std::string name;
  std::int32_t value;
};

std::int32_t counterOf(UserRecord r, int category) {
  switch (category) {
    case 0: return calls(r);
    case 1: return uploads(r);
    case 2: return downloads(r);
    case 3: return messages(r);
    case 4: return uploadKilobytes(r);
    default: return downloadKilobytes(r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string nameMode = data[0] & 1 ? "ALIAS" : "";
  const char* file = reinterpret_cast<const char*>(data + 1);
  const std::size_t fileSize = size - 1;

  const int fd = memfd_create("users", 0);
  check(fd >= 0 && write(fd, file, fileSize) == static_cast<ssize_t>(fileSize));
  RunContext context;
  context.site.usersPath = "/proc/self/fd/" + std::to_string(fd);
  context.site.nameMode = nameMode;
  static Console console;
  console.fd = -1;
  ProgressSpinner spinner{console};
  TopTables tables;
  bool failed = false;
  try {
    scanUserFile(context, tables, spinner);
  } catch (const RunFailure&) {
    failed = true;
  }
  close(fd);

  // The model: every record up to the first without a usable name.
  std::vector<std::vector<Offer>> offers(kRankCategoryCount);
  bool modelFailed = false;
  for (std::size_t at = 0; at + kUserRecordSize <= fileSize; at += kUserRecordSize) {
    const UserRecord record{file + at};
    const std::string_view field = nameMode == "ALIAS" ? aliasField(record) : fullNameField(record);
    const std::size_t nul = field.find('\0');
    if (nul == std::string_view::npos) {
      modelFailed = true;
      break;
    }
    for (int c = 0; c < kRankCategoryCount; ++c) {
      const std::int32_t value = counterOf(record, c);
      if (value > 0) offers[c].push_back({std::string(field.substr(0, nul)), value});
    }
  }
  check(failed == modelFailed);
  for (int c = 0; c < kRankCategoryCount; ++c) {
    std::vector<Offer>& ranked = offers[c];
    std::stable_sort(ranked.begin(), ranked.end(), [](const Offer& a, const Offer& b) {
      return static_cast<float>(a.value) > static_cast<float>(b.value);
    });
    const bool exact = std::all_of(ranked.begin(), ranked.end(), [](const Offer& o) { return o.value < (1 << 24); });
    const TopTable& table = tables[c];
    for (int slot = 1; slot <= kTopSlots; ++slot) {
      const TopEntry e = entry(table, slot);
      if (static_cast<std::size_t>(slot) <= ranked.size()) {
        check(e.value >= 1.0f);
        if (exact) check(e.value == static_cast<float>(ranked[slot - 1].value) && e.name == ranked[slot - 1].name);
      } else {
        check(e.value == 0.0f && e.name.empty());
      }
      if (slot > 1) check(entry(table, slot - 1).value >= e.value);
    }
  }
  return 0;
}
