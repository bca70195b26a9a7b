#include "app/console.h"

#include <unistd.h>

#include <cerrno>

namespace quillory {
namespace {

// Palette index (0 to 7) to the ANSI colour number of the same colour.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgrFor(int foreground, int background) {
  const int fg = (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7];
  const int bg = (background < 8 ? 40 : 100) + kAnsiColour[background & 7];
  return "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

// The console is only the progress display: a closed or failing standard
// output must not stop the bulletin from being written.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

Console openConsole(int fd) {
  Console console;
  console.fd = fd;
  console.isTerminal = isatty(fd) == 1;
  console.buffer.reserve(kConsoleBufferSize + 64);
  return console;
}

void setColour(Console& console, int foreground, int background) {
  if (!console.isTerminal) return;
  writeText(console, sgrFor(foreground, background));
  console.colourChanged = true;
}

void writeText(Console& console, std::string_view text) {
  console.buffer.append(text);
  if (console.buffer.size() >= kConsoleBufferSize) flushConsole(console);
}

void writeLine(Console& console, std::string_view text) {
  writeText(console, text);
  writeText(console, "\n");
}

void flushConsole(Console& console, bool finished) {
  if (finished && console.colourChanged) {
    console.buffer.append("\x1b[0m");
    console.colourChanged = false;
  }
  writeAll(console.fd, console.buffer);
  console.buffer.clear();
}

void erase(ProgressSpinner& spinner) {
  writeText(spinner.console, "\r \n");
  flushConsole(spinner.console);
}

}  // namespace quillory
