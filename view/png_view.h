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

// A picture is drawn only of a bulletin of at most this many lines, each of
// at most this many columns: a bulletin is 41 lines of a few hundred, and
// the picture's memory grows with both.
inline constexpr size_t kMaxPictureLines = 1000;
inline constexpr size_t kMaxPictureColumns = 1000;

// Why the bulletin is too large to draw; empty when it is not.
std::string pictureSizeProblem(std::string_view bulletin);

// The bulletin drawn as a PNG picture, an 8×16 CP437 cell per character, 80
// columns. Throws ViewError when it cannot be drawn.
std::string drawPng(std::string_view bulletin);

}  // namespace quillory::view
