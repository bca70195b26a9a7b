#pragma once

#include <string>
#include <string_view>

#include "app/console.h"

namespace quillory {

// The program's arguments joined with single blanks: the command-line text.
std::string commandLineText(int argc, const char* const* argv);

// Leading blanks skipped, a to z upper-cased; "QUILLORY.CFG" when nothing is left.
std::string configPathFrom(std::string_view commandLine);
// Leading blanks skipped, the rest as typed; "QUILLORY.CFG" when nothing is left.
std::string configLookupFrom(std::string_view commandLine);

// The whole run, from the command-line text to the exit status.
int runQuillory(std::string_view commandLine, Console& console);

}  // namespace quillory
