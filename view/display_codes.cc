/*
 * Cuts a bulletin into pieces in one left-to-right pass and hands them to the visitor in order.
 * Bytes that begin no code only move the scan on; the run pending since `textStart` goes out as
 * one Text piece when a code, a CR or LF, or the end is reached. Text pieces are views into the
 * bulletin, so its bytes must outlive their use.
 */
#include "view/display_codes.h"

#include <array>

#include "base/colour_code.h"

namespace quillory::view {
namespace {

constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

Piece pieceOf(Piece::Kind kind, int background = 0, int foreground = 7) {
  Piece piece;
  piece.kind = kind;
  piece.background = background;
  piece.foreground = foreground;
  return piece;
}

}  // namespace

void visitDisplayCodes(std::string_view bulletin, const std::function<void(const Piece&)>& visit) {
  size_t textStart = 0;
  size_t i = 0;
  // Text runs are handed on whole, up to the next code or line end.
  const auto endText = [&](size_t end) {
    // Two codes side by side leave an empty run, which is not visited.
    if (end == textStart) return;
    Piece text = pieceOf(Piece::Kind::Text);
    text.text = bulletin.substr(textStart, end - textStart);
    visit(text);
  };
  // Leaves out `length` bytes, which are no text.
  const auto skip = [&](size_t length) {
    // The pending run ends at `i`, so it must go out before `i` moves.
    endText(i);
    i += length;
    textStart = i;
  };
  const auto code = [&](const Piece& piece, size_t length) {
    skip(length);
    visit(piece);
  };
  while (i < bulletin.size()) {
    const std::string_view rest = bulletin.substr(i);
    if (beginsColourCode(rest)) {
      // "@X1F" gives background 1 and foreground 15.
      code(pieceOf(Piece::Kind::Colour, hexDigitValue(rest[2]), hexDigitValue(rest[3])), 4);
    } else if (rest.starts_with("@CLS@")) {
      code(pieceOf(Piece::Kind::ClearScreen), 5);
    } else if (rest.starts_with("@MOREON@")) {
      skip(8);
    } else if (rest.starts_with("@MORE@")) {
      code(pieceOf(Piece::Kind::More), 6);
    } else if (rest.starts_with("\r\n")) {
      code(pieceOf(Piece::Kind::LineEnd), 2);
    } else if (rest[0] == '\n') {
      code(pieceOf(Piece::Kind::LineEnd), 1);
    } else if (rest[0] == '\r') {
      skip(1);
    } else {
      ++i;
    }
  }
  endText(i);
}

// The mask keeps the index within the table: 16 gives entry 0.
std::string_view paletteColour(int index) { return kPalette[static_cast<size_t>(index) & 15]; }

}  // namespace quillory::view
