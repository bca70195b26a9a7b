#pragma once

#include <string>
#include <string_view>

namespace quillory::view {

// Whether this build can draw PNG pictures (it needs libansilove).
bool pngAvailable();

// The bulletin as ANSI art for libansilove: the display codes read as the
// other views read them, colours as SGR sequences, CP437 text as it is but
// for the few bytes the ANSI reader would take as commands, shown as "?".
std::string pictureInput(std::string_view bulletin);

// Draws the bulletin as a PNG picture at `outPath`, an 8×16 CP437 cell per
// character, 80 columns. Throws ViewError, naming `shownPath`, when it cannot.
void writePng(std::string_view bulletin, const std::string& outPath, const std::string& shownPath);

}  // namespace quillory::view
