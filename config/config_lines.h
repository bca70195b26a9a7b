#pragma once

#include <array>
#include <functional>
#include <string>

namespace quillory {

inline constexpr int kConfigLineCount = 7;
using ConfigLines = std::array<std::string, kConfigLineCount>;

// Reads the seven configuration lines from `nextByte`, which yields the file's
// bytes in order (0 to 255) and -1 at its end. A line ends at a CR, which
// takes one LF right after it along; an LF elsewhere is text, and so is a CR
// right after such an LF. NUL bytes are dropped; the file ends at its last
// byte or at the first 0x1A. Bytes after the seventh line are not asked for.
// Throws RunFailure when the file ends before the seventh line.
ConfigLines readConfigLines(const std::function<int()>& nextByte);

}  // namespace quillory
