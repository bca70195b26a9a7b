#pragma once

#include <string>
#include <string_view>
#include <optional>
#include <variant>
#include <vector>

#include "base/shown_text.h"
#include "files/dos_form.h"
#include "files/file_descriptor.h"
#include "files/file_io.h"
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
// program, and what is checked is what is opened. A root walk judges each
// step on what it has just pinned, by the rules of path_trust.h: each
// directory as it enters it (and, from the current directory, that one and
// every one above it), a link only in a folder no other account can
// change, and in a sticky folder that others may add to only root's own
// entries by their exact names. Where /proc is mounted, a
// path through /dev/stdout, /dev/fd/N or /proc/self/fd/N names a descriptor
// the process was given. On Windows the path is native: the
// drive is kept, both separators work and the file system's own lookup
// ignores case.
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

// What the walk of a path came to: one of four things.
// The path cannot be used at all: it is empty or too long, a directory on
// the way is missing or unusable, or a link is not to be followed.
struct Unusable {
  std::string reason;
};
// No entry has the last name: the directory that would hold it, pinned for
// lookups only (not open on Windows), and the name as spelled, which may be
// created; in a sticky folder that other accounts may add to (a root walk),
// only by an exclusive create, never over what another account put there.
struct Missing {
  FileDescriptor directory;
  std::string name;
  bool exclusiveOnly = false;
};
// An entry has the last name (after the links at the end of the path): its
// directory and name, the entry itself pinned and never followed (neither
// open on Windows), and its kind and identity as the entry says them. Only
// a found entry is opened.
struct Found {
  FileDescriptor directory;
  std::string name;
  FileDescriptor entry;
  FileKind kind = FileKind::Other;
  FileIdentity identity;
  // A root walk: the entry is in a folder that another account can change,
  // and has this many hard links.
  bool inChangeableFolder = false;
  std::uint64_t hardLinks = 1;
};
// One of the process's own descriptors (/dev/stdout): a copy of it, read or
// written as it is.
struct Held {
  FileDescriptor fd;
};

// How a walk judges what it passes (see path_trust.h), and what a refused
// link's message offers as the way out ("ACCOUNT" standing for the account
// that can change its folder).
struct WalkRules {
  WalkTrust trust = WalkTrust::AsUser;
  std::string_view linkWayOut;
};

struct HostPath {
  std::variant<Unusable, Missing, Found, Held> state;
  // For messages: the directories found, then the rest as spelled.
  std::string path;
  // `path` with the links at its end followed: the file itself.
  std::string linkedPath;
  // A root walk: the first folder it passed that another account can
  // change (the current directory's ancestors first), and whether that
  // refused it (WalkTrust::RootOnly; the state is then Unusable).
  std::optional<Changeable> changeable;
  bool untrusted = false;
#ifdef _WIN32
  // The whole path for the wide-character calls.
  std::wstring nativePath;
#endif
};

// `driveRoot`, when not empty, is the host folder that the path's drive
// stands for (a DOS emulator's drive C:); the path is then found below it.
// `origin` says where the path came from, for how a reason shows its names.
HostPath lookUpDosPath(std::string_view dosPath, std::string_view driveRoot = {},
                       TextOrigin origin = TextOrigin::Configuration, const WalkRules& rules = {});

#ifndef _WIN32
// Opens what lookUpDosPath found, with `flags`, never following a link, and
// only when it is still the entry that was checked. Not open on failure,
// `reason` then saying why.
FileDescriptor openFoundEntry(const Found& found, int flags, std::string& reason);
#endif

// Why a last component was not found: no entry matching "NAME" in DIR.
// `dosPath` is the path that was looked up.
std::string noEntryReason(const HostPath& path, const Missing& missing, std::string_view dosPath, TextOrigin origin);
// The same for any component: `name` (of a path from `origin`) was not
// found in `directory`, a host path whose last names may be the given
// path's `givenFolder` (shown by the given path's rule, the rest by the host's).
std::string noEntryReason(std::string_view name, std::string_view directory, TextOrigin origin,
                          std::string_view givenFolder = {});

}  // namespace quillory
