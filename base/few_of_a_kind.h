#pragma once

#include <span>
#include <string>
#include <vector>

namespace quillory {

// Warnings of one kind beyond this many are counted, not shown: a file of
// many lines alike (a configuration of thousands of EXCLUDE lines) gives a
// screenful, not megabytes.
inline constexpr size_t kMaxWarningsOfAKind = 20;

// `warnings`, in order, with at most kMaxWarningsOfAKind of each kind
// (`kinds[i]` is the kind of `warnings[i]`), the last of them followed by
// "... and N more like it".
std::vector<std::string> fewOfEachKind(std::span<const std::string> warnings, std::span<const std::string> kinds);

}  // namespace quillory
