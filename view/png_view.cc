/*
 * Turns a bulletin into PNG bytes in memory. drawPng first has the size measured, then has the
 * display codes rewritten as ANSI text, and hands that text to libansilove. Measuring and
 * rewriting both walk the bulletin with visitDisplayCodes, so they agree on what counts as text. A
 * build without libansilove keeps the same functions, but drawPng only throws.
 */
#include "view/png_view.h"

#include <algorithm>
#include <cstdint>

#include "base/ansi_colour.h"
#include "view/display_codes.h"
#include "view/view_error.h"

#ifdef QUILLORY_HAVE_ANSILOVE
#include <ansilove.h>
#endif

namespace quillory::view {
namespace {

// Bright backgrounds are drawn from the blink attribute (iCE colours).
std::string ansiColour(int foreground, int background) {
  // The leading 0 resets first, so bold or blink from an earlier colour does not carry over.
  // Foreground 14 on background 1 adds "1;" but not "5;".
  std::string sgr = "\x1b[0;";
  if (foreground >= 8) sgr += "1;";
  if (background >= 8) sgr += "5;";
  sgr += std::to_string(30 + ansiColourIndex(foreground)) + ";" + std::to_string(40 + ansiColourIndex(background)) + "m";
  return sgr;
}

// Bytes that the ANSI reader acts on instead of drawing: escape, end of file, tab.
char drawable(char c) { return c == '\x1b' || c == '\x1a' || c == '\t' ? '?' : c; }

}  // namespace

std::string pictureInput(std::string_view bulletin) {
  std::string out;
  visitDisplayCodes(bulletin, [&](const Piece& piece) {
    switch (piece.kind) {
      case Piece::Kind::Text:
        for (char c : piece.text) out.push_back(drawable(c));
        break;
      case Piece::Kind::Colour:
        out += ansiColour(piece.foreground, piece.background);
        break;
      case Piece::Kind::LineEnd:
        out += "\r\n";
        break;
      // Neither adds any output, so all pages run on in one picture.
      case Piece::Kind::ClearScreen:
      case Piece::Kind::More:
        break;
    }
  });
  return out;
}

std::string pictureSizeProblem(std::string_view bulletin) {
  // Colour codes take no columns: "@X0F" and 1001 letters measure 1001, not 1005.
  size_t lines = 0;  // ended ones, and one more for text after the last end
  size_t columns = 0;
  size_t widest = 0;
  visitDisplayCodes(bulletin, [&](const Piece& piece) {
    if (piece.kind == Piece::Kind::LineEnd) {
      ++lines;
      columns = 0;
    } else if (piece.kind == Piece::Kind::Text) {
      columns += piece.text.size();
      widest = std::max(widest, columns);
    }
  });
  // Text without a final line end still fills a line: 1000 ended lines and "one more" make 1001.
  if (columns > 0) ++lines;
  if (lines > kMaxPictureLines) {
    return "the bulletin has " + std::to_string(lines) + " lines; a picture is drawn of at most " +
           std::to_string(kMaxPictureLines);
  }
  if (widest > kMaxPictureColumns) {
    return "the bulletin has a line of " + std::to_string(widest) + " columns; a picture is drawn of at most " +
           std::to_string(kMaxPictureColumns);
  }
  return {};
}

#ifdef QUILLORY_HAVE_ANSILOVE
namespace {

// libansilove reads the bulletin from memory and leaves the picture there.
struct Ansilove {
  ansilove_ctx ctx{};
  ansilove_options options{};
  Ansilove() {
    // A throw here skips the destructor, so ansilove_clean is not run.
    if (ansilove_init(&ctx, &options) != 0) throw ViewError("libansilove failed to start");
  }
  ~Ansilove() {
    // The input is ours, not a mapping of libansilove's.
    ctx.buffer = nullptr;
    ctx.length = 0;
    ctx.maplen = 0;
    ansilove_clean(&ctx);
  }
  // A copy would clean the same context twice.
  Ansilove(const Ansilove&) = delete;
  Ansilove& operator=(const Ansilove&) = delete;
};

}  // namespace

bool pngAvailable() { return true; }

std::string drawPng(std::string_view bulletin) {
  const std::string problem = pictureSizeProblem(bulletin);
  if (!problem.empty()) throw ViewError("cannot draw the bulletin: " + problem);
  // Must outlive the context, which points into it; declared earlier, it is destroyed later.
  std::string drawn = pictureInput(bulletin);
  // Also reached by a bulletin of nothing but @CLS@ and @MORE@.
  if (drawn.empty()) throw ViewError("nothing to draw: the bulletin is empty");
  Ansilove ansilove;
  ansilove.ctx.buffer = reinterpret_cast<std::uint8_t*>(drawn.data());
  ansilove.ctx.length = drawn.size();
  ansilove.options.font = ANSILOVE_FONT_CP437;
  ansilove.options.bits = 8;
  ansilove.options.columns = 80;
  // Gives the "5;" from ansiColour its meaning as a bright background.
  ansilove.options.icecolors = true;
  if (ansilove_ansi(&ansilove.ctx, &ansilove.options) != 0) {
    throw ViewError("cannot draw the bulletin: " + std::string(ansilove_error(&ansilove.ctx)));
  }
  // Checked before the cast below, which would turn a negative length into a huge size.
  if (ansilove.ctx.png.buffer == nullptr || ansilove.ctx.png.length <= 0) {
    throw ViewError("cannot draw the bulletin: libansilove gave no picture");
  }
  // Copied out before the destructor cleans up the context that holds the picture.
  return std::string(reinterpret_cast<const char*>(ansilove.ctx.png.buffer),
                     static_cast<size_t>(ansilove.ctx.png.length));
}

#else

// The command line reads this to refuse --png before any bulletin is read.
bool pngAvailable() { return false; }

std::string drawPng(std::string_view) {
  throw ViewError("--png is not available in this build (it needs libansilove)");
}

#endif

}  // namespace quillory::view
