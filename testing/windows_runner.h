#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillory::testing {

struct ProgramResult {
  std::string out;
  std::string err;
  unsigned long status = 0;  // the exit code
};

// Windows only: runs `program` with `args` in `dir`, standard output and
// error captured in files, standard input empty. A path of the build tree
// given as a Unix path (a cross build run under Wine) is taken on drive Z:,
// where Wine puts the Unix root.
ProgramResult runWindowsProgram(const std::string& program, const std::filesystem::path& dir,
                                const std::vector<std::string>& args);

}  // namespace quillory::testing
