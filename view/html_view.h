#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/display_codes.h"

namespace quillory::view {

// One self-contained HTML page (no scripts, no external resources) that shows
// the bulletin in the 16 text colours on a black screen, one text cell per
// character, with each "@MORE@" as a visible page break.
std::string htmlPage(const std::vector<Piece>& pieces, std::string_view title);

}  // namespace quillory::view
