/*
 * Passes bytes on unchanged and reports escape sequences as understood, so there are no attributes
 * to set or put back.
 */
#include "app/console.h"

#include <unistd.h>

#include <cerrno>

namespace quillory {

bool openTerminal(int fd, bool& ansi) {
  ansi = true;
  return isatty(fd) == 1;
}

void setTerminalAttributes(int, int, int) {}

void writeToTerminalOrFile(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write sent nothing, so repeating it duplicates no text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void closeTerminal(int) {}

}  // namespace quillory
