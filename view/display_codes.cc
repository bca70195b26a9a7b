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

bool isColourCode(std::string_view rest) {
  return rest.size() >= 4 && rest[0] == '@' && (rest[1] == 'X' || rest[1] == 'x') && hexDigit(rest[2]) >= 0 &&
         hexDigit(rest[3]) >= 0;
}

}  // namespace

void visitDisplayCodes(std::string_view bulletin, const std::function<void(const Piece&)>& visit) {
  size_t textStart = 0;
  size_t i = 0;
  // Text runs are handed on whole, up to the next code or line end.
  const auto endText = [&](size_t end) {
    if (end > textStart) visit({Piece::Kind::Text, bulletin.substr(textStart, end - textStart)});
  };
  const auto code = [&](Piece piece, size_t length) {
    endText(i);
    if (piece.kind != Piece::Kind::Text) visit(piece);
    i += length;
    textStart = i;
  };
  while (i < bulletin.size()) {
    const std::string_view rest = bulletin.substr(i);
    if (isColourCode(rest)) {
      code({Piece::Kind::Colour, {}, hexDigit(rest[2]), hexDigit(rest[3])}, 4);
    } else if (rest.starts_with("@CLS@")) {
      code({Piece::Kind::ClearScreen}, 5);
    } else if (rest.starts_with("@MOREON@")) {
      code({Piece::Kind::Text}, 8);
    } else if (rest.starts_with("@MORE@")) {
      code({Piece::Kind::More}, 6);
    } else if (rest.starts_with("\r\n")) {
      code({Piece::Kind::LineEnd}, 2);
    } else if (rest[0] == '\n') {
      code({Piece::Kind::LineEnd}, 1);
    } else if (rest[0] == '\r') {
      code({Piece::Kind::Text}, 1);
    } else {
      ++i;
    }
  }
  endText(i);
}

std::string_view paletteColour(int index) { return kPalette[static_cast<size_t>(index) & 15]; }

}  // namespace quillory::view
