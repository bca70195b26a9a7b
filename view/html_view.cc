#include "view/html_view.h"

#include "view/cp437.h"

namespace quillory::view {
namespace {

void appendEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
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
  for (int i = 0; i < 16; ++i) {
    const std::string colour(paletteColour(i));
    css += ".f" + std::to_string(i) + "{color:" + colour + "}";
    css += ".b" + std::to_string(i) + "{background:" + colour + "}";
  }
  return css;
}

}  // namespace

std::string htmlPage(const std::vector<Piece>& pieces, std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  appendEscaped(out, title);
  out += "</title>\n<style>" + styleSheet() + "</style>\n</head>\n<body>\n<pre>";
  int background = 0;
  int foreground = 7;
  for (const Piece& piece : pieces) {
    switch (piece.kind) {
      case Piece::Kind::Text: {
        out += "<span class=\"f" + std::to_string(foreground) + " b" + std::to_string(background) + "\">";
        for (char c : piece.text) appendEscaped(out, cp437ToUtf8(static_cast<unsigned char>(c)));
        out += "</span>";
        break;
      }
      case Piece::Kind::Colour:
        background = piece.background;
        foreground = piece.foreground;
        break;
      case Piece::Kind::ClearScreen:
        break;
      case Piece::Kind::More:
        out += "</pre>\n<div class=\"more\">more: the caller presses Enter here</div>\n<pre>";
        break;
      case Piece::Kind::LineEnd:
        out += "\n";
        break;
    }
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace quillory::view
