/*
 * Sorts words by spelling alone. "--" counts as an option word too, so a caller has to compare
 * with kEndOfOptions itself; "-?" is one everywhere but answers at once only on Windows.
 */
#include "base/standard_options.h"

namespace quillory {
namespace {

#ifdef _WIN32
constexpr bool kWindowsHelpWords = true;
#else
constexpr bool kWindowsHelpWords = false;
#endif

// "/?" and "-?", as Windows programs take them.
bool isWindowsHelpWord(std::string_view word) { return kWindowsHelpWords && (word == "/?" || word == "-?"); }

}  // namespace

bool answersAtOnce(std::string_view word) {
  return word == "--help" || word == "-h" || word == "--version" || isWindowsHelpWord(word);
}

bool isOptionWord(std::string_view word) {
  return (word.size() > 1 && word.front() == '-') || isWindowsHelpWord(word);
}

}  // namespace quillory
