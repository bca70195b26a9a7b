#pragma once

#include <cstdint>
#include <string>

namespace quillory {

// Who besides root can change what a path leads through. A run as root
// must not let another account choose what it opens or writes: a directory
// that account may rename entries in, or a file it may rewrite, would.
// Every walk of a root run judges each step by the rules here, on what it
// has just pinned (see lookUpDosPath).

// The owner, group and mode (kind and permission bits, as st_mode) of a file.
struct FileOwnership {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

// How a walk judges what it passes through, by whose run it is.
enum class WalkTrust {
  // Not root: the system decides every open, and the walk judges nothing.
  AsUser,
  // Root, passing through folders other accounts may change (the viewer,
  // or quillory reading a configuration that may be another account's):
  // a link there is refused, and the first such folder is noted.
  RootMayPass,
  // Root that stays root: a folder another account can change refuses the walk.
  RootOnly,
};

// Which account other than root can change a file or directory.
enum class ChangedBy { NoOne, Owner, Group, Everyone };

// The one rule: a file or directory is changeable by another account when
// it is owned by a uid other than root's, or its group (whichever, root's
// included) or everyone may write it. A POSIX access list needs no reading
// of its own: a named entry that may write shows as group write, the group
// bits being the list's mask. (NFSv4 access lists do not show in the mode,
// and are not seen.)
ChangedBy whoCanChange(const FileOwnership& file);

// A sticky folder of root's that others may write: they may add entries to
// it but not rename or remove root's. Such a folder holds for root only an
// entry that is there under its exact name and belongs to root or to the
// folder's owner (the kernel's rule for protected_regular and
// protected_symlinks); for anything else it is changeable.
bool isOpenStickyFolder(const FileOwnership& folder);
bool holdsForRoot(const FileOwnership& folder, const FileOwnership& entry);

// A folder that another account can change, as a refusal names it.
struct Changeable {
  std::string shown;
  FileOwnership ownership;
  ChangedBy by = ChangedBy::NoOne;
};

// As ls shows a mode: "drwxrwxr-x".
std::string modeText(std::uint32_t mode);

}  // namespace quillory
