#include "view/terminal_io.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

namespace quillory::view {

bool outputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool inputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

bool prepareTerminal(bool colours) {
  SetConsoleOutputCP(CP_UTF8);
  if (!colours) return true;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // Consoles before Windows 10 refuse the mode: the bulletin is then shown without colours.
  return GetConsoleMode(out, &mode) && SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace quillory::view
