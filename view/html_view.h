#pragma once

#include <string>
#include <string_view>

namespace quillory::view {

// One self-contained HTML page (no scripts, no external resources) that shows
// the bulletin in the 16 text colours on a black screen, one text cell per
// character, with each "@MORE@" as a visible page break.
std::string htmlPage(std::string_view bulletin, std::string_view title);

}  // namespace quillory::view
