/*
 * Asks isatty about the standard streams; preparing the terminal needs no work here and succeeds.
 */
#include "view/terminal_io.h"

#include <unistd.h>

namespace quillory::view {

bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool prepareTerminal(bool) { return true; }

}  // namespace quillory::view
