/*
 * Peels options off the front of the joined command line and leaves the rest uncut, so a path may
 * hold blanks.
 */
#include "app/command_line.h"

#include "base/ascii.h"
#include "base/shown_text.h"
#include "base/standard_options.h"

namespace quillory {

CommandLine parseCommandLine(std::string_view text) {
  CommandLine line;
  text = withoutLeadingBlanks(text);
  while (!text.empty()) {
    const std::string_view word = text.substr(0, text.find(' '));
    if (!isOptionWord(word)) break;
    // Consumed before the tests below, so "--" is already gone when the loop ends on it.
    text = withoutLeadingBlanks(text.substr(word.size()));
    if (word == kEndOfOptions) break;
    if (answersAtOnce(word)) {
      if (line.answer.empty()) line.answer = word;
    } else if (word == "-q" || word == "--quiet") {
      line.quiet = true;
    } else if (word == "--check") {
      line.check = true;
    } else if (line.unknown.empty()) {
      line.unknown = word;
    }
  }
  // "-q my board.cfg" leaves "my board.cfg" here.
  line.rest = text;
  return line;
}

std::string unknownOptionMessage(std::string_view option) { return usageMessage("quillory", unknownOption(option)); }

}  // namespace quillory
