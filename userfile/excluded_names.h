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
  std::uint64_t lengths = 0;        // bit n set when some name is n bytes long
};

ExcludedNames excludedNamesOf(const std::vector<std::string>& names);

// Whether the record's full name or alias (each up to its NUL; a field
// without one matches nothing) is one of the excluded names. With no names
// it costs one test.
bool isExcluded(const ExcludedNames& excluded, UserRecord record);

}  // namespace quillory
