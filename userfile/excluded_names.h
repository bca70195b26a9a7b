#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userfile/user_record.h"

namespace quillory {

// The users the sysop leaves out of every table: names compared with ASCII
// letters folded to one case and every other byte exactly.
struct ExcludedNames {
  std::vector<std::string> folded;  // sorted
  std::vector<bool> matched;        // beside `folded`: some record had the name
  // A quick first test that almost every record fails: the first 8 bytes of
  // each name (up to its end) with bit 0x20 set in each, in an open-addressed
  // hash set of a power-of-two size, at most a quarter full; 0 is an empty slot.
  std::vector<std::uint64_t> prefixes;
};

ExcludedNames excludedNamesOf(const std::vector<std::string>& names);

// Whether the record's full name or alias (each up to its NUL; a field
// without one matches nothing) is one of the excluded names. With no names
// it costs one test.
// Notes in `excluded` which names matched. With no names it costs one test.
bool isExcludedByName(ExcludedNames& excluded, UserRecord record);
inline bool isExcluded(ExcludedNames& excluded, UserRecord record) {
  return !excluded.prefixes.empty() && isExcludedByName(excluded, record);
}
// Whether some record offered so far had `name` as its full name or alias.
bool wasMatched(const ExcludedNames& excluded, std::string_view name);

}  // namespace quillory
