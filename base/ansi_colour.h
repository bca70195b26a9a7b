#pragma once

#include <string>

namespace quillory {

// The ANSI SGR numbers of the 16-colour text palette (0 black, 1 blue, ...,
// 9 light blue, 15 bright white), whose order differs from ANSI's own.
inline int ansiColourIndex(int colour) {
  constexpr int kAnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOrder[colour & 7];
}
inline int ansiForeground(int colour) { return ((colour & 15) < 8 ? 30 : 90) + ansiColourIndex(colour); }
inline int ansiBackground(int colour) { return ((colour & 15) < 8 ? 40 : 100) + ansiColourIndex(colour); }

// The escape sequence that sets a palette colour pair; `reset` first clears
// every other attribute, as a board's colour code does.
inline std::string sgrFor(int foreground, int background, bool reset = false) {
  return std::string(reset ? "\x1b[0;" : "\x1b[") + std::to_string(ansiForeground(foreground)) + ";" +
         std::to_string(ansiBackground(background)) + "m";
}

}  // namespace quillory
