#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

inline constexpr size_t kConfigLineCount = 7;
// Nothing past this many bytes of a configuration file is ever read.
inline constexpr size_t kMaxConfigBytes = 1024 * 1024;

// The lines of a configuration file's bytes. NUL bytes are dropped first and
// the file ends at its first 0x1A; a UTF-8 byte order mark at its very start
// is skipped. A line ends at a CR, an LF, or a CR and the LF right after it;
// a last line without a line end is still a line.
std::vector<std::string> configLines(std::string_view bytes);

}  // namespace quillory
