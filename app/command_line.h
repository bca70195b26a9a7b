#pragma once

#include <string>
#include <string_view>

namespace quillory {

// The joined command line read as options, then the configuration path.
// Words (ending at runs of blanks) are options while they begin with "-"
// and are not "-" alone; "--" ends them.
struct CommandLine {
  std::string answer;   // "--help", "-h" or "--version": the first of them, which answers
  std::string unknown;  // the first option that is none of ours
  bool quiet = false;   // -q, --quiet: no console output at all
  bool check = false;   // --check: try the run, writing nothing
  std::string rest;     // the configuration path, leading blanks skipped
};

CommandLine parseCommandLine(std::string_view text);

// The one line a usage error shows on standard error, after "quillory: ".
std::string unknownOptionMessage(std::string_view option);

}  // namespace quillory
