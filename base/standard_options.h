#pragma once

#include <string>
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
// A usage error, as both programs say it on standard error after their
// name: the problem, then where to read more ("(see quillory --help)").
std::string usageMessage(std::string_view program, std::string_view problem);
// The problem of an option that is none of the program's: "unknown option '--bogus'".
std::string unknownOption(std::string_view option);

}  // namespace quillory
