/*
 * Turns the pieces that visitDisplayCodes reports into UTF-8 text, appending each to the last page
 * of a growing list. A pause adds a page, so the last page is looked up again for every piece.
 */
#include "view/terminal_view.h"

#include "base/ansi_colour.h"
#include "base/cp437.h"
#include "view/display_codes.h"

namespace quillory::view {

std::vector<std::string> terminalPages(std::string_view bulletin, bool ansi) {
  // One page from the start keeps pages.back() valid, even for an empty bulletin.
  std::vector<std::string> pages(1);
  std::string colour;  // the colour in force, restored after a pause
  visitDisplayCodes(bulletin, [&](const Piece& piece) {
    std::string& out = pages.back();
    switch (piece.kind) {
      case Piece::Kind::Text:
        for (char c : piece.text) out.append(cp437ToUtf8(static_cast<unsigned char>(c)));
        break;
      case Piece::Kind::Colour:
        if (ansi) {
          // A board's colour code resets every other attribute too.
          colour = sgrFor(piece.foreground, piece.background, /*reset=*/true);
          out.append(colour);
        }
        break;
      case Piece::Kind::ClearScreen:
        if (ansi) out.append("\x1b[2J\x1b[H");
        break;
      case Piece::Kind::More:
        // After "@X0F" the new page opens with ESC[0;97;40m; without `ansi` it opens empty.
        pages.push_back(colour);
        break;
      case Piece::Kind::LineEnd:
        out.push_back('\n');
        break;
    }
  });
  if (ansi) pages.back().append("\x1b[0m");
  return pages;
}

}  // namespace quillory::view
