#pragma once

#include <exception>

namespace quillory {

// The one failure of a run. It carries no kind of failure: what the console
// shows depends only on the stage the run has reached.
struct RunFailure : std::exception {
  const char* what() const noexcept override { return "quillory run failure"; }
};

}  // namespace quillory
