#pragma once

#include <stdexcept>
#include <string>

namespace quillory {

// What a failure came to, where a caller acts on it: a name that no entry
// matches (the viewer then says that it reads no DRIVE line), or anything else.
enum class FailureKind { Other, NoEntry };

// The one failure of a run. The console's classic message depends only on
// the stage the run has reached; `what()` is the reason, a line for standard
// error without the program's name ("cannot open the user file ...: ...").
struct RunFailure : std::runtime_error {
  explicit RunFailure(const std::string& reason, FailureKind kind = FailureKind::Other)
      : std::runtime_error(reason), kind(kind) {}
  FailureKind kind;
};

}  // namespace quillory
