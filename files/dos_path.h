#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// DOS-form paths on a Unix file system. "\" and "/" both separate components
// (a run of them counts as one), a drive prefix such as "C:" is dropped,
// blanks at the end of the path are dropped, and each component matches a
// directory entry exactly or, failing that, ignoring ASCII case (the first
// such entry in byte order wins).

// The host path of an existing file or directory, or nothing when some
// component has no match or the path is empty.
std::optional<std::string> findExistingPath(std::string_view dosPath);

// The host path of a file to create or replace: every directory must exist;
// the last component reuses an existing entry that matches, else stays as
// spelled. Throws RunFailure on an empty path or a missing directory.
std::string pathForWriting(std::string_view dosPath);

}  // namespace quillory
