#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillory {

// Who besides root can change what a path leads through. A run as root
// works only where no other account can: a directory another account may
// rename entries in, or a file it may rewrite, would let that account choose
// what root opens or writes.

// The owner, group and mode (kind and permission bits, as st_mode) of a file.
struct FileOwnership {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

// A directory a walk depended on, as it was found there.
struct WalkedDirectory {
  std::string shown;  // as a message names it
  FileOwnership ownership;
};

// Which account other than root can change a file or directory.
enum class ChangedBy { NoOne, Owner, Group, Everyone };

// A directory: its owner when that is not root; else every account or a
// group other than root's that may write it, unless it is sticky (then only
// an entry's owner may rename or remove the entry).
ChangedBy whoCanChangeDirectory(const FileOwnership& directory);
// A file of root's: its group or every account, when they may write it.
ChangedBy whoCanChangeFile(const FileOwnership& file);

struct Changeable {
  std::string shown;
  FileOwnership ownership;
  ChangedBy by = ChangedBy::NoOne;
};
// The first of `directories` that another account can change.
std::optional<Changeable> firstChangeable(std::span<const WalkedDirectory> directories);

// As ls shows a mode: "drwxrwxr-x".
std::string modeText(std::uint32_t mode);

// POSIX systems: the current directory and its ancestors, the root first,
// each as the process reaches it now (through ".."), named after getcwd()
// where it can be.
std::vector<WalkedDirectory> currentDirectoryAndAncestors();

}  // namespace quillory
