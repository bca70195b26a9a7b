#include "view/png_view.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "view/view_error.h"

#ifdef QUILLORY_HAVE_ANSILOVE
#include <ansilove.h>
#endif

namespace quillory::view {

std::string withoutPauseCodes(std::string_view bulletin) {
  std::string out;
  while (!bulletin.empty()) {
    if (bulletin.starts_with("@MOREON@")) {
      bulletin.remove_prefix(8);
    } else if (bulletin.starts_with("@MORE@")) {
      bulletin.remove_prefix(6);
    } else {
      out.push_back(bulletin.front());
      bulletin.remove_prefix(1);
    }
  }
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

void writePng(std::string_view bulletin, const std::string& outPath) {
  const std::string drawn = withoutPauseCodes(bulletin);
  if (drawn.empty()) throw ViewError("nothing to draw: the bulletin is empty");
  const TemporaryFile input(drawn);
  Ansilove ansilove;
  if (ansilove_loadfile(&ansilove.ctx, input.path.c_str()) != 0) {
    throw ViewError("cannot draw the bulletin: " + std::string(ansilove_error(&ansilove.ctx)));
  }
  ansilove.options.font = ANSILOVE_FONT_CP437;
  ansilove.options.bits = 8;
  ansilove.options.columns = 80;
  if (ansilove_pcboard(&ansilove.ctx, &ansilove.options) != 0) {
    throw ViewError("cannot draw the bulletin: " + std::string(ansilove_error(&ansilove.ctx)));
  }
  if (ansilove_savefile(&ansilove.ctx, outPath.c_str()) != 0) {
    throw ViewError("cannot write " + outPath + ": " + std::string(ansilove_error(&ansilove.ctx)));
  }
}

#else

bool pngAvailable() { return false; }

void writePng(std::string_view, const std::string&) {
  throw ViewError("--png is not available in this build (it needs libansilove)");
}

#endif

}  // namespace quillory::view
