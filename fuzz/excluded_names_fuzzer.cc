// The excluded-names filter against a plain fold-and-compare: the input is a
// few names (split at 0x00 bytes, the first byte saying how many), then the
// bytes of records. Every record's answer, and which names it matched, must
// be what comparing each name field with each name, A to Z folded, gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/plain_pass.h"
#include "userfile/excluded_names.h"
#include "userfile/user_record.h"

namespace {

using namespace quillory;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const size_t nameCount = data[0] % 8;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> names;
  while (names.size() < nameCount && !rest.empty()) {
    const size_t end = std::min(rest.find('\0'), rest.size());
    names.emplace_back(rest.substr(0, std::min<size_t>(end, 70)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  // A fixed multiplier, so that an input always takes the same paths.
  ExcludedNames excluded(names, 0x9E3779B97F4A7C15ull);
  std::vector<bool> seen(names.size(), false);
  // Records: the remaining bytes, each 1024-byte record filled from them.
  std::string record(kUserRecordSize, '\0');
  for (size_t at = 0; at < rest.size(); at += 2 * kNameFieldSize) {
    const std::string_view part = rest.substr(at, 2 * kNameFieldSize);
    std::memset(record.data(), 0, record.size());
    std::memcpy(record.data(), part.data(), part.size());
    bool expected = false;
    for (size_t offset : {kFullNameOffset, kAliasOffset}) {
      std::string_view field;
      if (!testing::nameInField(record.data() + offset, field)) continue;
      for (size_t i = 0; i < names.size(); ++i) {
        // A stored name has at most 60 bytes; an empty one matches no record.
        if (!names[i].empty() && names[i].size() < kNameFieldSize && testing::sameIgnoringCase(field, names[i])) {
          expected = true;
          seen[i] = true;
        }
      }
    }
    check(excluded.leavesOut(UserRecord{record.data()}) == expected);
    for (size_t i = 0; i < names.size(); ++i) check(excluded.wasMatched(names[i]) == seen[i]);
  }
  return 0;
}
