#pragma once

#include <string>
#include <string_view>

namespace quillory::view {

// Whether this build can draw PNG pictures (it needs libansilove).
bool pngAvailable();

// The bulletin without the display codes that libansilove's PCBoard loader
// does not know ("@MOREON@", "@MORE@").
std::string withoutPauseCodes(std::string_view bulletin);

// Draws the bulletin as a PNG picture at `outPath`, an 8×16 CP437 cell per
// character, 80 columns. Throws ViewError when it cannot.
void writePng(std::string_view bulletin, const std::string& outPath);

}  // namespace quillory::view
