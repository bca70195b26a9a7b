// quillory-view: shows a bulletin as a caller's terminal shows it, or turns
// it into a web page or a picture.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "view/display_codes.h"
#include "view/html_view.h"
#include "view/png_view.h"
#include "view/terminal_view.h"
#include "view/view_error.h"

namespace quillory::view {
namespace {

constexpr std::string_view kUsage =
    "Usage: quillory-view [OPTION] FILE\n"
    "Show a bulletin with board display codes (@X colours, @CLS@, @MORE@) as a\n"
    "caller's terminal shows it: CP437 as UTF-8, colours as ANSI sequences on a\n"
    "terminal, plain text otherwise.\n"
    "\n"
    "  --html OUT.html  write a self-contained web page of the bulletin\n"
    "  --png OUT.png    draw a PNG picture of the bulletin (needs libansilove)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

std::string readWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ViewError("cannot read " + path + ": " + std::strerror(errno));
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    throw ViewError("cannot read " + path + ": " + std::strerror(EISDIR));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      throw ViewError("cannot read " + path + ": " + std::strerror(error));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

void writeWhole(const std::string& path, std::string_view bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw ViewError("cannot write " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) throw ViewError("cannot write " + path + ": " + std::strerror(errno));
}

void writeStdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// Waits for Enter, as the board does at "@MORE@", then clears the prompt.
void pause() {
  writeStdout("\x1b[0;97;40m(more: press Enter)\x1b[0m");
  for (int c; (c = std::getchar()) != EOF && c != '\n';) {
  }
  writeStdout("\r\x1b[2K");
}

void showOnTerminal(std::string_view bulletin) {
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  const bool interactive = terminal && isatty(STDIN_FILENO) == 1;
  const std::vector<std::string> pages = terminalPages(parseDisplayCodes(bulletin), terminal);
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0 && interactive) pause();
    writeStdout(pages[i]);
  }
}

struct Options {
  std::string html;
  std::string png;
  std::string file;
};

Options parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "--html" || arg == "--png") && i + 1 < argc) {
      (arg == "--html" ? options.html : options.png) = argv[++i];
    } else if (arg.starts_with("-") && arg != "-") {
      throw ViewError("unknown option " + std::string(arg) + " (see --help)");
    } else if (options.file.empty()) {
      options.file = arg;
    } else {
      throw ViewError("one bulletin at a time (see --help)");
    }
  }
  if (options.file.empty()) throw ViewError("no bulletin named (see --help)");
  return options;
}

int run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") {
      writeStdout(kUsage);
      return 0;
    }
    if (std::string_view(argv[i]) == "--version") {
      writeStdout("quillory-view 1.0\n");
      return 0;
    }
  }
  const Options options = parseArguments(argc, argv);
  if (!options.png.empty() && !pngAvailable()) writePng("", options.png);
  const std::string bulletin = readWhole(options.file);
  if (!options.html.empty()) writeWhole(options.html, htmlPage(parseDisplayCodes(bulletin), options.file));
  if (!options.png.empty()) writePng(bulletin, options.png);
  if (options.html.empty() && options.png.empty()) showOnTerminal(bulletin);
  return 0;
}

}  // namespace
}  // namespace quillory::view

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return quillory::view::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillory-view: %s\n", e.what());
    return 1;
  }
}
