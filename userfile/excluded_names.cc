#include "userfile/excluded_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/ascii.h"

namespace quillory {
namespace {

std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool fieldIsExcluded(const ExcludedNames& excluded, std::string_view field) {
  const void* nul = std::memchr(field.data(), '\0', field.size());
  if (nul == nullptr) return false;
  const auto length = static_cast<size_t>(static_cast<const char*>(nul) - field.data());
  if ((excluded.lengths >> length & 1) == 0) return false;
  std::array<char, kNameFieldSize> bytes;
  for (size_t i = 0; i < length; ++i) bytes[i] = lowerAscii(field[i]);
  return std::binary_search(excluded.folded.begin(), excluded.folded.end(), std::string_view(bytes.data(), length));
}

}  // namespace

ExcludedNames excludedNamesOf(const std::vector<std::string>& names) {
  ExcludedNames excluded;
  for (const std::string& name : names) {
    // A stored name has at most 60 bytes; a longer one can match no record.
    if (name.size() >= kNameFieldSize) continue;
    excluded.folded.push_back(folded(name));
    excluded.lengths |= std::uint64_t{1} << name.size();
  }
  std::sort(excluded.folded.begin(), excluded.folded.end());
  return excluded;
}

bool isExcluded(const ExcludedNames& excluded, UserRecord record) {
  if (excluded.lengths == 0) return false;
  return fieldIsExcluded(excluded, fullNameField(record)) || fieldIsExcluded(excluded, aliasField(record));
}

}  // namespace quillory
