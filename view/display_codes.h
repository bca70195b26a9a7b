#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory::view {

// A bulletin read as a caller's terminal reads it: CP437 text, line ends and
// the board's display codes.
struct Piece {
  enum class Kind {
    Text,         // `text`: CP437 bytes shown as they are
    Colour,       // "@X" and two hex digits: `background` and `foreground`, 0 to 15
    ClearScreen,  // "@CLS@"
    More,         // "@MORE@": the caller is asked to press Enter
    LineEnd,      // CR LF, or LF alone
  };
  Kind kind = Kind::Text;
  std::string text;
  int background = 0;
  int foreground = 7;
};

// "@MOREON@" is taken out; a CR that does not end a line is dropped; any
// other "@" text stays text.
std::vector<Piece> parseDisplayCodes(std::string_view bulletin);

// Colours of the 16-colour text palette as "#RRGGBB", in palette order.
std::string_view paletteColour(int index);

}  // namespace quillory::view
