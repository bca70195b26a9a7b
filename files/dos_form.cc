/*
 * Trims, splits and checks DOS-form path text without touching the file system. Trailing blanks
 * and the drive prefix come off first, then the rest is split into names that are checked for
 * length. The views handed back point into the caller's text, which must outlive them; folding
 * builds a new string.
 */
#include "files/dos_form.h"

#include "base/ascii.h"

namespace quillory {

std::string_view withoutTrailingBlanks(std::string_view path) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  return path;
}

bool hasDrivePrefix(std::string_view path) { return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':'; }

std::string_view withoutDrivePrefix(std::string_view path) { return hasDrivePrefix(path) ? path.substr(2) : path; }

bool isDosSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> dosComponents(std::string_view path) {
  std::vector<std::string_view> components;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !isDosSeparator(path[end])) ++end;
    if (end > start) components.push_back(path.substr(start, end - start));
    // Steps past the separator; at the end of the text this passes size(), which ends the loop.
    start = end + 1;
  }
  return components;
}

std::string formProblem(std::string_view path, std::span<const std::string_view> components) {
  if (components.empty()) return "the path names no file";
  // Counts the whole text, drive prefix and separators included, in bytes.
  if (path.size() > kMaxPathBytes) {
    return "the path is " + std::to_string(path.size()) + " bytes long; at most " + std::to_string(kMaxPathBytes) +
           " are allowed";
  }
  for (std::string_view name : components) {
    if (name.size() > kMaxNameBytes) {
      return "a name in the path is " + std::to_string(name.size()) + " bytes long; at most " +
             std::to_string(kMaxNameBytes) + " are allowed";
    }
  }
  return {};
}

std::string foldedBelowDrive(std::string_view pathBelowDrive) {
  std::vector<std::string_view> kept;
  for (const std::string_view name : dosComponents(pathBelowDrive)) {
    if (name == "..") {
      // With nothing kept, ".." is dropped: "..\A\B\..\C" folds to "A\C".
      if (!kept.empty()) kept.pop_back();
    } else if (name != ".") {
      kept.push_back(name);
    }
  }
  std::string folded;
  for (const std::string_view name : kept) {
    if (!folded.empty()) folded.push_back('\\');
    folded.append(name);
  }
  return folded;
}

bool endsInSeparator(std::string_view dosPath) {
  const std::string_view trimmed = withoutTrailingBlanks(dosPath);
  return !trimmed.empty() && isDosSeparator(trimmed.back());
}

}  // namespace quillory
