#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory::view {

// The bulletin as UTF-8 for a terminal, split into the pages that "@MORE@"
// separates. With `ansi`, colours are SGR sequences, "@CLS@" clears the
// screen and the last page ends by restoring the terminal's colours; without
// it, the text alone.
std::vector<std::string> terminalPages(std::string_view bulletin, bool ansi);

}  // namespace quillory::view
