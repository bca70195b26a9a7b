#include "view/terminal_view.h"

#include "base/ansi_colour.h"
#include "view/cp437.h"

namespace quillory::view {
namespace {

// Resets other attributes too, as a board's colour code does.
std::string sgr(int background, int foreground) {
  return "\x1b[0;" + std::to_string(ansiForeground(foreground)) + ";" + std::to_string(ansiBackground(background)) + "m";
}

}  // namespace

std::vector<std::string> terminalPages(const std::vector<Piece>& pieces, bool ansi) {
  std::vector<std::string> pages(1);
  std::string colour;  // the colour in force, restored after a pause
  for (const Piece& piece : pieces) {
    std::string& out = pages.back();
    switch (piece.kind) {
      case Piece::Kind::Text:
        for (char c : piece.text) out.append(cp437ToUtf8(static_cast<unsigned char>(c)));
        break;
      case Piece::Kind::Colour:
        if (ansi) {
          colour = sgr(piece.background, piece.foreground);
          out.append(colour);
        }
        break;
      case Piece::Kind::ClearScreen:
        if (ansi) out.append("\x1b[2J\x1b[H");
        break;
      case Piece::Kind::More:
        pages.push_back(colour);
        break;
      case Piece::Kind::LineEnd:
        out.push_back('\n');
        break;
    }
  }
  if (ansi) pages.back().append("\x1b[0m");
  return pages;
}

}  // namespace quillory::view
