#include "view/display_codes.h"

#include <array>

namespace quillory::view {
namespace {

constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Piece pieceOf(Piece::Kind kind) {
  Piece piece;
  piece.kind = kind;
  return piece;
}

void appendText(std::vector<Piece>& pieces, char c) {
  if (pieces.empty() || pieces.back().kind != Piece::Kind::Text) pieces.push_back(pieceOf(Piece::Kind::Text));
  pieces.back().text.push_back(c);
}

}  // namespace

std::vector<Piece> parseDisplayCodes(std::string_view bulletin) {
  std::vector<Piece> pieces;
  size_t i = 0;
  while (i < bulletin.size()) {
    const std::string_view rest = bulletin.substr(i);
    if (rest.starts_with("@X") && rest.size() >= 4 && hexDigit(rest[2]) >= 0 && hexDigit(rest[3]) >= 0) {
      Piece colour = pieceOf(Piece::Kind::Colour);
      colour.background = hexDigit(rest[2]);
      colour.foreground = hexDigit(rest[3]);
      pieces.push_back(colour);
      i += 4;
    } else if (rest.starts_with("@CLS@")) {
      pieces.push_back(pieceOf(Piece::Kind::ClearScreen));
      i += 5;
    } else if (rest.starts_with("@MOREON@")) {
      i += 8;
    } else if (rest.starts_with("@MORE@")) {
      pieces.push_back(pieceOf(Piece::Kind::More));
      i += 6;
    } else if (rest.starts_with("\r\n")) {
      pieces.push_back(pieceOf(Piece::Kind::LineEnd));
      i += 2;
    } else if (rest[0] == '\n') {
      pieces.push_back(pieceOf(Piece::Kind::LineEnd));
      i += 1;
    } else if (rest[0] == '\r') {
      i += 1;
    } else {
      appendText(pieces, rest[0]);
      i += 1;
    }
  }
  return pieces;
}

std::string_view paletteColour(int index) { return kPalette[static_cast<size_t>(index) & 15]; }

}  // namespace quillory::view
