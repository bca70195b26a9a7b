#include "app/command_line.h"

#include "base/ascii.h"

namespace quillory {

CommandLine parseCommandLine(std::string_view text) {
  CommandLine line;
  text = withoutLeadingBlanks(text);
  while (!text.empty() && text.front() == '-') {
    const std::string_view word = text.substr(0, text.find(' '));
    if (word == "-") break;
    text = withoutLeadingBlanks(text.substr(word.size()));
    if (word == "--") break;
    if (word == "--help" || word == "-h" || word == "--version") {
      if (line.answer.empty()) line.answer = word;
    } else if (word == "-q" || word == "--quiet") {
      line.quiet = true;
    } else if (line.unknown.empty()) {
      line.unknown = word;
    }
  }
  line.rest = text;
  return line;
}

std::string unknownOptionMessage(std::string_view option) {
  return "unknown option '" + std::string(option) + "' (see quillory --help)";
}

}  // namespace quillory
