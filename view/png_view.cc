#include "view/png_view.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
      case Piece::Kind::ClearScreen:
      case Piece::Kind::More:
        break;
    }
  });
  return out;
}

#ifdef QUILLORY_HAVE_ANSILOVE
namespace {

// libansilove reads its input from a file; this one is removed again at once.
struct TemporaryFile {
  std::string path;
  explicit TemporaryFile(std::string_view bytes) {
    const char* dir = getenv("TMPDIR");
    path = std::string(dir && *dir ? dir : "/tmp") + "/quillory-view-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) throw ViewError("cannot create a temporary file: " + std::string(std::strerror(errno)));
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written) {
      unlink(path.c_str());
      throw ViewError("cannot write a temporary file");
    }
  }
  ~TemporaryFile() { unlink(path.c_str()); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
};

struct Ansilove {
  ansilove_ctx ctx{};
  ansilove_options options{};
  Ansilove() {
    if (ansilove_init(&ctx, &options) != 0) throw ViewError("libansilove failed to start");
  }
  ~Ansilove() { ansilove_clean(&ctx); }
  Ansilove(const Ansilove&) = delete;
  Ansilove& operator=(const Ansilove&) = delete;
};

}  // namespace

bool pngAvailable() { return true; }

void writePng(std::string_view bulletin, const std::string& outPath, const std::string& shownPath) {
  const std::string drawn = pictureInput(bulletin);
  if (drawn.empty()) throw ViewError("nothing to draw: the bulletin is empty");
  const TemporaryFile input(drawn);
  Ansilove ansilove;
  if (ansilove_loadfile(&ansilove.ctx, input.path.c_str()) != 0) {
    throw ViewError("cannot draw the bulletin: " + std::string(ansilove_error(&ansilove.ctx)));
  }
  ansilove.options.font = ANSILOVE_FONT_CP437;
  ansilove.options.bits = 8;
  ansilove.options.columns = 80;
  ansilove.options.icecolors = true;
  if (ansilove_ansi(&ansilove.ctx, &ansilove.options) != 0) {
    throw ViewError("cannot draw the bulletin: " + std::string(ansilove_error(&ansilove.ctx)));
  }
  if (ansilove_savefile(&ansilove.ctx, outPath.c_str()) != 0) {
    throw ViewError("cannot write " + shownPath + ": " + std::string(ansilove_error(&ansilove.ctx)));
  }
}

#else

bool pngAvailable() { return false; }

void writePng(std::string_view, const std::string&, const std::string&) {
  throw ViewError("--png is not available in this build (it needs libansilove)");
}

#endif

}  // namespace quillory::view
