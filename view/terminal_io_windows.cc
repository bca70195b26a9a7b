#include "view/terminal_io.h"

#include <io.h>
#include <windows.h>

#include <cstdio>

namespace quillory::view {

bool outputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool inputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

void prepareTerminal(bool colours) {
  SetConsoleOutputCP(CP_UTF8);
  if (!colours) return;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace quillory::view
