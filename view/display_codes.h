#pragma once

#include <functional>
#include <string_view>

namespace quillory::view {

// A bulletin read as a caller's terminal reads it: CP437 text, line ends and
// the board's display codes. All three views read it this one way.
struct Piece {
  enum class Kind {
    Text,         // `text`: CP437 bytes shown as they are
    Colour,       // "@X" or "@x" and two hexadecimal digits of either case:
                  // `background` and `foreground`, 0 to 15
    ClearScreen,  // "@CLS@"
    More,         // "@MORE@": the caller is asked to press Enter
    LineEnd,      // CR LF, or LF alone
  };
  Kind kind = Kind::Text;
  std::string_view text;  // points into the bulletin
  int background = 0;
  int foreground = 7;
};

// Calls `visit` for each piece in order. "@MOREON@" is taken out; a CR that
// does not end a line is dropped; any other "@" is text. Pieces are not
// kept, so a bulletin of any size needs no memory beyond its own.
void visitDisplayCodes(std::string_view bulletin, const std::function<void(const Piece&)>& visit);

// Colours of the 16-colour text palette as "#RRGGBB", in palette order.
std::string_view paletteColour(int index);

}  // namespace quillory::view
