/*
 * Runs the console through its Win32 handles. Opening a stream saves its mode and attributes, and
 * closing it puts them back, so the two calls belong in that order. Text is written as bytes with
 * each line end expanded on the way.
 */
#include "app/console.h"

#include <windows.h>

namespace quillory {
namespace {

// What the console was before the run, put back at its end.
struct SavedConsole {
  bool saved = false;
  DWORD mode = 0;
  WORD attributes = 0;
};
// Indexed by descriptor: 2 for standard error, 1 for everything else.
SavedConsole gSaved[3];

HANDLE handleOf(int fd) { return GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

}  // namespace

bool openTerminal(int fd, bool& ansi) {
  const HANDLE handle = handleOf(fd);
  DWORD mode = 0;
  // Fails for a file or a pipe, which makes it the terminal test; nothing is saved then.
  if (!GetConsoleMode(handle, &mode)) return false;
  SavedConsole& saved = gSaved[fd == 2 ? 2 : 1];
  CONSOLE_SCREEN_BUFFER_INFO info;
  saved.mode = mode;
  saved.attributes = GetConsoleScreenBufferInfo(handle, &info) ? info.wAttributes : 0x07;
  saved.saved = true;
  // Windows 10 and later draw escape sequences once asked to; older ones
  // take the colours as console attributes.
  ansi = SetConsoleMode(handle, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  return true;
}

void setTerminalAttributes(int fd, int foreground, int background) {
  // Foreground fills the low four bits and background the next four: 15 on 9 gives 0x9F.
  SetConsoleTextAttribute(handleOf(fd), static_cast<WORD>((foreground & 15) | ((background & 15) << 4)));
}

void writeToTerminalOrFile(int fd, std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 8);
  for (const char c : bytes) {
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  std::string_view rest = text;
  const HANDLE handle = handleOf(fd);
  while (!rest.empty()) {
    DWORD written = 0;
    // A write that takes nothing ends the loop, which would otherwise never finish.
    if (!WriteFile(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0) return;
    rest.remove_prefix(written);
  }
}

void closeTerminal(int fd) {
  SavedConsole& saved = gSaved[fd == 2 ? 2 : 1];
  // A stream that was no console has only zeros saved, which must not be applied.
  if (!saved.saved) return;
  SetConsoleTextAttribute(handleOf(fd), saved.attributes);
  SetConsoleMode(handleOf(fd), saved.mode);
}

}  // namespace quillory
