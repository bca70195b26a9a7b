#pragma once

#include <stdexcept>
#include <string>

namespace quillory {

// The one failure of a run. The console's classic message depends only on
// the stage the run has reached; `what()` is the reason, a line for standard
// error without the program's name ("cannot open the user file ...: ...").
struct RunFailure : std::runtime_error {
  explicit RunFailure(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace quillory
