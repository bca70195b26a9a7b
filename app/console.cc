#include "app/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/ansi_colour.h"

namespace quillory {
namespace {

std::string sgrFor(int foreground, int background) {
  return "\x1b[" + std::to_string(ansiForeground(foreground)) + ";" + std::to_string(ansiBackground(background)) + "m";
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

void openConsole(Console& console, int fd) {
  console.fd = fd;
  console.isTerminal = isatty(fd) == 1;
  console.used = 0;
}

void setColour(Console& console, int foreground, int background) {
  if (!console.isTerminal) return;
  writeText(console, sgrFor(foreground, background));
  console.colourChanged = true;
}

void writeText(Console& console, std::string_view text) {
  while (!text.empty()) {
    if (console.used == console.bytes.size()) flushConsole(console);
    const size_t n = std::min(text.size(), console.bytes.size() - console.used);
    std::memcpy(console.bytes.data() + console.used, text.data(), n);
    console.used += n;
    text.remove_prefix(n);
  }
}

void writeLine(Console& console, std::string_view text) {
  writeText(console, text);
  writeText(console, "\n");
}

void flushConsole(Console& console, bool finished) {
  if (finished && console.colourChanged) {
    writeText(console, "\x1b[0m");
    console.colourChanged = false;
  }
  writeAll(console.fd, pendingText(console));
  console.used = 0;
}

void erase(ProgressSpinner& spinner) {
  writeText(spinner.console, "\r \n");
  flushConsole(spinner.console);
}

}  // namespace quillory
