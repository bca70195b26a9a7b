/*
 * Totals every kind first, then walks the warnings once in order, so the closing count is known
 * when the limit is reached.
 */
#include "base/few_of_a_kind.h"

#include <map>
#include <string_view>

namespace quillory {

std::vector<std::string> fewOfEachKind(std::span<const std::string> warnings, std::span<const std::string> kinds) {
  std::map<std::string_view, size_t> all;
  for (const std::string& kind : kinds) ++all[kind];
  std::map<std::string_view, size_t> seen;
  std::vector<std::string> shown;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const size_t earlier = seen[kinds[i]]++;
    if (earlier >= kMaxWarningsOfAKind) continue;
    shown.push_back(warnings[i]);
    const size_t total = all[kinds[i]];
    // A kind of exactly 20 gets no closing line; with 23 alike, the 20th is followed by "... and 3
    // more like it".
    if (earlier + 1 == kMaxWarningsOfAKind && total > kMaxWarningsOfAKind) {
      shown.push_back("... and " + std::to_string(total - kMaxWarningsOfAKind) + " more like it");
    }
  }
  return shown;
}

}  // namespace quillory
