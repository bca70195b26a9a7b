#pragma once

#include <string>
#include <utility>
#include <string_view>
#include <optional>
#include <variant>
#include <vector>

#include "base/run_failure.h"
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
// is followed only when it belongs to root or to the account the walk is
// for, and what is checked is what is opened. A root walk follows every
// link and judges each step on what it has just pinned, by the rules of
// path_trust.h: each folder as it enters it (from the current directory,
// that one and every one above it), each link, and the last entry; in a
// sticky folder that others may add to it takes root's own entry, by its
// exact name or else the one root-owned entry matching it ignoring case.
// Where /proc is mounted, a path through /dev/stdout, /dev/fd/N or
// /proc/self/fd/N names a descriptor the process was given. On Windows the
// path is native: the drive is kept, both separators work and the file
// system's own lookup ignores case.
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
  FailureKind kind = FailureKind::Other;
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
  std::uint32_t owner = 0;  // POSIX: who owns it
};
// One of the process's own descriptors (/dev/stdout): a copy of it, read or
// written as it is.
struct Held {
  FileDescriptor fd;
};

// How a walk goes: as an account, which the system decides every open
// for, or as root, judging every step (path_trust.h).
struct WalkRules {
  bool judging = false;
  // A root walk: what its last step is, for the judgement.
  StepKind last = StepKind::Target;
  // A walk as an account: whose links it follows besides root's (the
  // account a root run acts for); the effective user's when not set.
  std::optional<std::uint32_t> actingUser;
};

struct HostPath {
  std::variant<Unusable, Missing, Found, Held> state;
  // For messages: the directories found, then the rest as spelled.
  std::string path;
  // `path` with the links at its end followed: the file itself.
  std::string linkedPath;
  // A root walk: the steps that another account could have changed, as
  // the walk judged them, in the order it took them; and whether it
  // stopped at a step it could not judge (the state is then Unusable).
  std::vector<JudgedStep> judged;
  bool unjudged = false;
#ifdef _WIN32
  // The whole path for the wide-character calls.
  std::wstring nativePath;
#endif
};

// A path to open at its stage: as given (a configuration's line, or the
// command line), with the host folder its drive stands for, and, where a
// run as root walked and judged it already (see board_opener.h), that walk,
// pinned since so that what was judged is what is opened.
struct BoardPath {
  BoardPath(std::string dosPath, std::string driveRoot = {}, TextOrigin origin = TextOrigin::Configuration)
      : dosPath(std::move(dosPath)), driveRoot(std::move(driveRoot)), origin(origin) {}
  std::string dosPath;
  std::string driveRoot;
  TextOrigin origin = TextOrigin::Configuration;
  std::optional<HostPath> pinned;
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
