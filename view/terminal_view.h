#pragma once

#include <string>
#include <vector>

#include "view/display_codes.h"

namespace quillory::view {

// The bulletin as UTF-8 for a terminal, split into the pages that "@MORE@"
// separates. With `ansi`, colours are SGR sequences, "@CLS@" clears the
// screen and the last page ends by restoring the terminal's colours; without
// it, the text alone.
std::vector<std::string> terminalPages(const std::vector<Piece>& pieces, bool ansi);

}  // namespace quillory::view
