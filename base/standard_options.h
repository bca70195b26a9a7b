#pragma once

#include <string_view>

namespace quillory {

// The options both programs read alike, as the GNU tools do: --help, -h and
// --version answer whatever else the command line holds (the first of them
// answers), "--" ends the options, and "-" alone is a name (standard input
// or output), never an option. On Windows "/?" and "-?" are --help too; any
// other word that begins with "/" is a path.
inline constexpr std::string_view kEndOfOptions = "--";
bool answersAtOnce(std::string_view word);
bool isOptionWord(std::string_view word);

}  // namespace quillory
