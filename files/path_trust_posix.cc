/*
 * Climbs from the current directory to the root through "..", recording ownership from open
 * descriptors, then reverses the list and pairs it with names. The ownership comes from the climb
 * and not from a path, so the names serve only as labels. They are taken from getcwd() when it
 * gives as many directories as the climb found, and are otherwise built from "..".
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "files/file_descriptor.h"
#include "files/path_trust.h"

namespace quillory {
namespace {

FileOwnership ownershipOf(const struct stat& info) {
  return {static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid),
          static_cast<std::uint32_t>(info.st_mode)};
}

// "/srv/bbs" as "/", "/srv", "/srv/bbs".
std::vector<std::string> prefixesOf(const std::string& path) {
  std::vector<std::string> prefixes = {"/"};
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    prefixes.push_back(path.substr(0, at));
  }
  // The loop adds only what precedes a later slash, so the full path is added here; "/" is already
  // listed.
  if (path.size() > 1) prefixes.push_back(path);
  return prefixes;
}

}  // namespace

std::vector<WalkedDirectory> currentDirectoryAndAncestors() {
  // Each directory reached by "..", from the current one up to the root,
  // whose ".." is itself.
  std::vector<FileOwnership> found;
  // O_PATH needs no read permission on the directory itself, yet serves fstat and openat.
  FileDescriptor dir(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  while (dir.isOpen() && fstat(dir.get(), &info) == 0) {
    found.push_back(ownershipOf(info));
    FileDescriptor parent(openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above;
    if (!parent.isOpen() || fstat(parent.get(), &above) != 0) break;
    // Inode numbers are unique only within one file system, so the device must match too.
    if (above.st_dev == info.st_dev && above.st_ino == info.st_ino) break;
    dir = std::move(parent);
  }
  std::reverse(found.begin(), found.end());
  char cwd[PATH_MAX];
  std::vector<std::string> names;
  // Linux can return a path starting with "(unreachable)", which has no usable prefixes.
  if (getcwd(cwd, sizeof cwd) != nullptr && cwd[0] == '/') names = prefixesOf(cwd);
  if (names.size() != found.size()) {
    // Named from the current directory up, where the two do not agree.
    names.assign(found.size(), ".");
    // Three directories become "../..", "..", ".".
    for (size_t i = found.size() - 1; i-- > 0;) names[i] = names[i + 1] == "." ? ".." : names[i + 1] + "/..";
  }
  std::vector<WalkedDirectory> directories;
  for (size_t i = 0; i < found.size(); ++i) directories.push_back({names[i], found[i]});
  return directories;
}

}  // namespace quillory
