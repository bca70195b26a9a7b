#include "files/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

struct SplitPath {
  bool fromRoot = false;
  std::vector<std::string_view> components;
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view withoutTrailingBlanks(std::string_view path) {
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  return path;
}

SplitPath splitDosPath(std::string_view path) {
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') path.remove_prefix(2);
  SplitPath split;
  split.fromRoot = !path.empty() && isSeparator(path.front());
  size_t start = 0;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (end > start) split.components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return split;
}

void appendComponent(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

struct Match {
  std::optional<std::string> entry;  // nothing when no entry matches
  int error = 0;                     // set when the directory could not be searched
};

// The entry of `dir` that `name` stands for: itself when it exists as
// spelled, else the first entry in byte order equal to it ignoring ASCII case.
Match matchEntry(int dir, std::string_view name) {
  const std::string spelled(name);
  if (name == "." || name == "..") return {spelled};
  struct stat info;
  if (fstatat(dir, spelled.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return {spelled};
  if (errno != ENOENT) return {std::nullopt, errno};
  const int listing = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return {std::nullopt, errno};
  std::unique_ptr<DIR, DirCloser> entries(fdopendir(listing));
  if (!entries) {
    const int error = errno;
    close(listing);
    return {std::nullopt, error};
  }
  Match match;
  while (const dirent* entry = readdir(entries.get())) {
    const std::string_view candidate = entry->d_name;
    if (equalIgnoringAsciiCase(candidate, name) && (!match.entry || candidate < *match.entry)) {
      match.entry = std::string(candidate);
    }
  }
  return match;
}

std::string tooLongReason(const SplitPath& split, size_t length) {
  if (length > kMaxPathBytes) {
    return "the path is " + std::to_string(length) + " bytes long; at most " + std::to_string(kMaxPathBytes) +
           " are allowed";
  }
  for (std::string_view name : split.components) {
    if (name.size() > kMaxNameBytes) {
      return "a name in the path is " + std::to_string(name.size()) + " bytes long; at most " +
             std::to_string(kMaxNameBytes) + " are allowed";
    }
  }
  return {};
}

void appendRest(std::string& path, const SplitPath& split, size_t from) {
  for (size_t i = from; i < split.components.size(); ++i) appendComponent(path, split.components[i]);
}

}  // namespace

HostPath lookUpDosPath(std::string_view dosPath) {
  const std::string_view trimmed = withoutTrailingBlanks(dosPath);
  const SplitPath split = splitDosPath(trimmed);
  HostPath host;
  if (split.fromRoot) host.path.push_back('/');
  if (split.components.empty()) {
    host.problem = "the path names no file";
    return host;
  }
  host.problem = tooLongReason(split, trimmed.size());
  if (!host.problem.empty()) {
    appendRest(host.path, split, 0);
    return host;
  }
  FileDescriptor dir(open(split.fromRoot ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.isOpen()) {
    host.problem = systemReason(errno);
    appendRest(host.path, split, 0);
    return host;
  }
  const size_t last = split.components.size() - 1;
  for (size_t i = 0; i < last; ++i) {
    const Match match = matchEntry(dir.get(), split.components[i]);
    if (!match.entry) {
      host.problem = match.error != 0 ? systemReason(match.error)
                                      : noEntryReason(split.components[i], host.path.empty() ? "." : host.path);
      appendRest(host.path, split, i);
      return host;
    }
    appendComponent(host.path, *match.entry);
    FileDescriptor next(openat(dir.get(), match.entry->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!next.isOpen()) {
      host.problem = systemReason(errno);
      appendRest(host.path, split, i + 1);
      return host;
    }
    dir = std::move(next);
  }
  const Match match = matchEntry(dir.get(), split.components[last]);
  if (match.error != 0 && !match.entry) host.problem = systemReason(match.error);
  host.found = match.entry.has_value();
  host.name = match.entry.value_or(std::string(split.components[last]));
  appendComponent(host.path, host.name);
  if (host.problem.empty()) host.directory = std::move(dir);
  return host;
}

std::string noEntryReason(const HostPath& path) {
  const size_t slash = path.path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.path.substr(0, slash);
  return noEntryReason(path.name, dir);
}

}  // namespace quillory
