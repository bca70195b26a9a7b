/*
 * Turns a DOS-form path into a host path by matching its names against the directories on disk.
 * splitDosPath cuts the text into names, and resolveDirectories settles all but the last, each
 * looked up in the directory found before it. findExistingPath and pathForWriting share these
 * steps and differ in how they report failure and in whether the last name may be missing.
 */
#include "files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "files/run_failure.h"

namespace quillory {
namespace {

struct SplitPath {
  bool fromRoot = false;
  std::vector<std::string> components;
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes outside A to Z pass unchanged, so accented letters match only when their bytes are equal.
char foldAsciiCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldAsciiCase(a[i]) != foldAsciiCase(b[i])) return false;
  }
  return true;
}

SplitPath splitDosPath(std::string_view path) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
  SplitPath split;
  // Tested after the drive is gone: "C:\BBS" starts at the root, "C:BBS" in the current directory.
  split.fromRoot = !path.empty() && isSeparator(path.front());
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end > start) split.components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return split;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  // An empty `dir` is the current directory; a "/" put before the name would make it absolute.
  if (dir.empty()) return name;
  if (dir == "/") return "/" + name;
  return dir + "/" + name;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The entry of `dir` that `name` stands for: itself when it exists as spelled,
// else the first entry in byte order that equals it ignoring ASCII case.
std::optional<std::string> matchEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  struct stat info;
  // lstat does not follow links, so a link whose target is missing still counts as an entry.
  if (lstat(joinPath(dir, name).c_str(), &info) == 0) return name;
  std::unique_ptr<DIR, DirCloser> entries(opendir(dir.empty() ? "." : dir.c_str()));
  if (!entries) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(entries.get())) {
    const std::string_view candidate = entry->d_name;
    // readdir promises no order, so the smallest name is kept: for "readme", "README" beats
    // "Readme".
    if (equalIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  return best;
}

// Resolves all components but the last; the result is the directory to look in.
std::optional<std::string> resolveDirectories(const SplitPath& split) {
  std::string dir = split.fromRoot ? "/" : "";
  // Written as i + 1 because size() - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < split.components.size(); ++i) {
    const std::optional<std::string> entry = matchEntry(dir, split.components[i]);
    if (!entry) return std::nullopt;
    dir = joinPath(dir, *entry);
  }
  return dir;
}

}  // namespace

std::optional<std::string> findExistingPath(std::string_view dosPath) {
  const SplitPath split = splitDosPath(dosPath);
  if (split.components.empty()) return std::nullopt;
  const std::optional<std::string> dir = resolveDirectories(split);
  if (!dir) return std::nullopt;
  const std::optional<std::string> last = matchEntry(*dir, split.components.back());
  if (!last) return std::nullopt;
  return joinPath(*dir, *last);
}

std::string pathForWriting(std::string_view dosPath) {
  const SplitPath split = splitDosPath(dosPath);
  if (split.components.empty()) throw RunFailure();
  const std::optional<std::string> dir = resolveDirectories(split);
  if (!dir) throw RunFailure();
  const std::string& name = split.components.back();
  // Reuses an existing entry's spelling, so writing "log.txt" beside "LOG.TXT" names that file;
  // without a match the name stays as given.
  return joinPath(*dir, matchEntry(*dir, name).value_or(name));
}

}  // namespace quillory
