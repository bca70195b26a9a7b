#pragma once

#include <stdexcept>
#include <string>

namespace quillory::view {

// A failure of quillory-view, with the one line it shows on standard error.
struct ViewError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A command line that quillory-view cannot take: exit status 2, as usage
// errors of the GNU tools have.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace quillory::view
