/*
 * Reads the environment afresh at each call; an unset variable gives null, which is tested before
 * use and means no.
 */
#include "base/terminal_conventions.h"

#include <cstdlib>
#include <string_view>

namespace quillory {

bool noColourAsked() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

bool isDumbTerminal() {
  const char* value = std::getenv("TERM");
  return value != nullptr && std::string_view(value) == "dumb";
}

}  // namespace quillory
