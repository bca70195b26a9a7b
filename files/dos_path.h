#pragma once

#include <string>
#include <string_view>

#include "files/file_descriptor.h"

namespace quillory {

// DOS-form paths on the host. On a Unix file system: "\" and "/" both separate components
// (a run of them counts as one), a drive prefix such as "C:" is dropped,
// blanks at the end of the path are dropped, and each component matches a
// directory entry spelled exactly as written or, failing that, one equal to
// it ignoring ASCII case (the first such entry in byte order). A path is
// walked one directory descriptor at a time, so looking it up takes time
// linear in its length. On Windows the path is native: the drive is kept,
// both separators work and the file system's own lookup ignores case.
inline constexpr size_t kMaxPathBytes = 4096;
inline constexpr size_t kMaxNameBytes = 255;

struct HostPath {
  // The directory that holds the last component, open for lookups only;
  // not open when `problem` is set.
  FileDescriptor directory;
  // The last component: the matching entry, else as spelled.
  std::string name;
  // For messages: the directories found, then the rest as spelled.
  std::string path;
  bool found = false;  // an entry matches the last component
  // Why the path cannot be used at all (empty, too long, a directory on the
  // way missing or unusable); empty when the directory was reached.
  std::string problem;
  // Windows: the whole path for the wide-character calls; `directory` is
  // not used there.
  std::wstring nativePath;
};

HostPath lookUpDosPath(std::string_view dosPath);

// Why a last component was not found: no entry matching "NAME" in DIR.
std::string noEntryReason(const HostPath& path);
// The same for any component: `name` was not found in `directory`.
std::string noEntryReason(std::string_view name, std::string_view directory);

}  // namespace quillory
