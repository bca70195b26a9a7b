#include "base/standard_options.h"

#include "base/ascii.h"
#include "base/shown_text.h"

namespace quillory {
namespace {

#ifdef _WIN32
constexpr bool kWindowsHelpWords = true;
#else
constexpr bool kWindowsHelpWords = false;
#endif

// "/?" and "-?", as Windows programs take them.
bool isWindowsHelpWord(std::string_view word) { return kWindowsHelpWords && (word == "/?" || word == "-?"); }

// "/q", "/Q": a Windows program's option, which is none of ours (a path
// such as "/nothere.cfg" has more to it).
bool isWindowsOptionWord(std::string_view word) {
  const bool letter = word.size() == 2 && isAsciiLetter(word[1]);
  return kWindowsHelpWords && word.front() == '/' && letter;
}

}  // namespace

bool answersAtOnce(std::string_view word) {
  return word == "--help" || word == "-h" || word == "--version" || isWindowsHelpWord(word);
}

bool isOptionWord(std::string_view word) {
  return (word.size() > 1 && word.front() == '-') || isWindowsHelpWord(word) || isWindowsOptionWord(word);
}

std::string usageMessage(std::string_view program, std::string_view problem) {
  return std::string(problem) + " (see " + std::string(program) + " --help)";
}

std::string unknownOption(std::string_view option) { return "unknown option '" + shownUtf8Text(option) + "'"; }

}  // namespace quillory
