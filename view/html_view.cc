/*
 * Builds a whole HTML page as one UTF-8 string, with its style sheet inside. Pieces of the
 * bulletin arrive in order, and the colour in force is carried from one to the next and written as
 * span classes that the style sheet defines. Spans open lazily and must close before the enclosing
 * pre does.
 */
#include "view/html_view.h"

#include "base/cp437.h"
#include "view/display_codes.h"

namespace quillory::view {
namespace {

void appendEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    // Testing single bytes is sound in UTF-8: every byte of a multi-byte character is 0x80 or
    // above, so none equals these four.
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      default: out.push_back(c);
    }
  }
}

std::string styleSheet() {
  std::string css =
      "body{margin:0;padding:16px;background:#000000}"
      "pre{margin:0;font-family:'DejaVu Sans Mono','Liberation Mono','Courier New',monospace;"
      "font-size:16px;line-height:18px;color:#AAAAAA;background:#000000}"
      ".more{margin:10px 0;border-top:2px dashed #AAAAAA;color:#AAAAAA;"
      "font:12px sans-serif;padding-top:2px}";
  // The class names must match those `htmlPage` writes; index 1 gives `.f1` and `.b1`, both with
  // #0000AA.
  for (int i = 0; i < 16; ++i) {
    const std::string colour(paletteColour(i));
    css += ".f" + std::to_string(i) + "{color:" + colour + "}";
    css += ".b" + std::to_string(i) + "{background:" + colour + "}";
  }
  return css;
}

}  // namespace

std::string htmlPage(std::string_view bulletin, std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  appendEscaped(out, title);
  out += "</title>\n<style>" + styleSheet() + "</style>\n</head>\n<body>\n<pre>";
  int background = 0;
  int foreground = 7;
  // One span per colour in force, opened at the first text in it, so that the
  // page grows with the bulletin's text and codes, not with its lines.
  bool spanOpen = false;
  const auto closeSpan = [&] {
    if (spanOpen) out += "</span>";
    spanOpen = false;
  };
  visitDisplayCodes(bulletin, [&](const Piece& piece) {
    switch (piece.kind) {
      case Piece::Kind::Text:
        // "@X1F@X2EHi" opens just one span, "f14 b2", as no text follows the first code.
        if (!spanOpen) {
          out += "<span class=\"f" + std::to_string(foreground) + " b" + std::to_string(background) + "\">";
          spanOpen = true;
        }
        for (char c : piece.text) appendEscaped(out, cp437ToUtf8(static_cast<unsigned char>(c)));
        break;
      case Piece::Kind::Colour:
        closeSpan();
        background = piece.background;
        foreground = piece.foreground;
        break;
      case Piece::Kind::ClearScreen:
        // Earlier text stays on the page, and the colour stays in force.
        break;
      case Piece::Kind::More:
        // Only the span ends here; text after the marker opens a new one in the same colour.
        closeSpan();
        out += "</pre>\n<div class=\"more\">more: the caller presses Enter here</div>\n<pre>";
        break;
      case Piece::Kind::LineEnd:
        out += "\n";
        break;
    }
  });
  closeSpan();
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace quillory::view
