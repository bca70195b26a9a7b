#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_descriptor.h"
#include "files/path_trust.h"

namespace quillory {

// DOS-form paths on the host. On a Unix file system: "\" and "/" both separate components
// (a run of them counts as one), a drive prefix such as "C:" is dropped,
// blanks at the end of the path are dropped, and each component matches a
// directory entry spelled exactly as written or, failing that, one equal to
// it ignoring ASCII case (the first such entry in byte order) in a
// directory that can be listed. The path is walked one component at a time
// from a directory descriptor, each opened without following links; a link
// is followed only when it belongs to root or to the user running the
// program, and what is checked is what is opened. Where /proc is mounted, a
// path through /dev/stdout, /dev/fd/N or /proc/self/fd/N names a descriptor
// the process was given. On Windows the path is native: the
// drive is kept, both separators work and the file system's own lookup
// ignores case.
inline constexpr size_t kMaxPathBytes = 4096;
// The current directory, as a path and as the name of a directory's own entry.
inline constexpr char kThisDirectory[] = ".";
#ifdef _WIN32
inline constexpr wchar_t kNativeSeparator[] = L"\\";
// The start of a device's path ("\\.\NUL").
inline constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";
#else
// The descriptors this process holds, by number.
inline constexpr char kOwnDescriptors[] = "/proc/self/fd";
#endif
inline constexpr size_t kMaxNameBytes = 255;

struct HostPath {
  // The directory that holds the last component, open for lookups only;
  // not open when `problem` is set or on Windows.
  FileDescriptor directory;
  // The last component: the matching entry, else as spelled; after the
  // links at the end of the path, the name in `directory` they lead to.
  std::string name;
  // For messages: the directories found, then the rest as spelled.
  std::string path;
  // `path` with the links at its end followed: the file itself.
  std::string linkedPath;
  bool found = false;  // an entry matches the last component
  // Why the path cannot be used at all (empty, too long, a directory on the
  // way missing or unusable, a link not to be followed); empty when the
  // directory was reached.
  std::string problem;
#ifdef _WIN32
  // The whole path for the wide-character calls.
  std::wstring nativePath;
#else
  // When found: the entry itself, opened for lookups only, not followed.
  FileDescriptor entry;
  // When the path names a descriptor the process holds: a copy of it.
  FileDescriptor ownDescriptor;
  // The directories the walk entered, in order, as it found them; the walk
  // began in the current directory when `fromCurrentDirectory`.
  std::vector<WalkedDirectory> walked;
  bool fromCurrentDirectory = false;
#endif
};

// `driveRoot`, when not empty, is the host folder that the path's drive
// stands for (a DOS emulator's drive C:); the path is then found below it.
HostPath lookUpDosPath(std::string_view dosPath, std::string_view driveRoot = {});

#ifndef _WIN32
// Opens what lookUpDosPath found, with `flags`, never following a link, and
// only when it is still the entry that was checked. Not open on failure,
// `reason` then saying why.
FileDescriptor openFoundEntry(const HostPath& path, int flags, std::string& reason);
#endif

// Why a last component was not found: no entry matching "NAME" in DIR.
std::string noEntryReason(const HostPath& path);
// The same for any component: `name` was not found in `directory`.
std::string noEntryReason(std::string_view name, std::string_view directory);

// The parts of the rule that both platforms share.
std::string_view withoutTrailingBlanks(std::string_view path);
bool isDosSeparator(char c);
// The names between the separators; empty ones (a run of separators) left out.
std::vector<std::string_view> dosComponents(std::string_view path);
// Why a path (without its trailing blanks, split into `components`) cannot
// be looked up at all: it names no file, or is too long; empty when it can.
std::string formProblem(std::string_view path, std::span<const std::string_view> components);
// The names of a path below a mapped drive's folder, "." and ".." folded
// as the path's text says, a ".." at the folder staying there (C:\.. is
// C:\ on DOS), joined with "\"; for Windows, whose lookup folds ".." by the
// text alone. Empty for the folder itself.
std::string foldedBelowDrive(std::string_view pathBelowDrive);
// Whether an output's path ends in a separator, so that it names a directory, not a file.
bool endsInSeparator(std::string_view dosPath);

}  // namespace quillory
