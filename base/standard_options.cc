#include "base/standard_options.h"

namespace quillory {

bool answersAtOnce(std::string_view word) { return word == "--help" || word == "-h" || word == "--version"; }

bool isOptionWord(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

}  // namespace quillory
