#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/shown_text.h"
#include "files/dos_path.h"
#include "files/file_descriptor.h"
#include "files/file_io.h"
#include "files/temporary_file.h"

namespace quillory {

// A file that a run must never write over, and what to call it.
struct ProtectedFile {
  FileIdentity identity;
  std::string name;  // "the user file"
};

// A file being written as a whole. A regular file (or a new name) is written
// to a temporary file in its directory, unnamed where the file system allows
// it, and put in place of the old one at closeFile(), so readers always see
// the old file or the new one, whole; until then the target is untouched, and
// a file dropped unclosed leaves nothing behind. A FIFO, a character device
// or a descriptor the process holds (/dev/stdout, "-") is written directly.
struct OutputFile {
  TemporaryFile temporary;  // a named temporary file, while there is one
  FileDescriptor fd;        // closed before `temporary` is removed
  bool replacing = false;   // written to a temporary file, not directly
  bool targetExists = false;  // a regular file is replaced, not created
  FileKind kind = FileKind::Regular;  // what is written directly
  // Written with deadlines: another program's reader that takes nothing
  // for kStallSeconds, or that has not taken the whole output within
  // kStallSeconds and a second for each kDeadlineBytesPerSecond from the
  // first byte, fails the run instead of holding it for good.
  bool bounded = false;
  std::int64_t boundedBytes = 0;     // asked to be written so far
  std::int64_t boundedSinceMs = -1;  // when the first byte went, on a steady clock
  std::string role;           // "the bulletin", for messages
  std::string dosPath;        // as given, for messages
  TextOrigin pathOrigin = TextOrigin::Configuration;  // where `dosPath` came from
  std::string hostPath;       // the file written, for messages
  std::vector<std::string> warnings;  // things the sysop should know; the file is still written
#ifdef _WIN32
  std::wstring nativeTarget;  // the target, for the wide-character calls
#else
  FileDescriptor directory;  // holds the target, as checked; open only when replacing
  std::string targetName;    // the target's name in `directory`
  bool unnamed = false;      // `fd` is an unnamed temporary file
  // A new name in a sticky folder that other accounts may add to: made
  // only if it is still free, never over what another account put there.
  bool exclusiveOnly = false;
#endif
};

// Opens `role` ("the bulletin") at a DOS-form path (walked now, or as
// pinned by a run as root) for writing its whole new content. A symbolic
// link is followed only when it belongs to root or to the user running the
// program. Throws RunFailure, with the reason, on an empty or unusable
// path, one that ends in a separator, a missing directory, a directory, a
// block device, a socket, a FIFO that nobody reads, a file that may not be
// written, or one of `protectedFiles`.
OutputFile openForWriting(BoardPath path, std::string_view role, std::span<const ProtectedFile> protectedFiles);
// What openForWriting would write for `path`, tried without writing,
// making or removing anything: the kinds and the protected files as it
// checks them, and whether this user may write the old file and make a new
// one in its folder. Throws RunFailure where openForWriting would, as far
// as that can be told without writing (a full disk and a FIFO's reader cannot).
struct WriteTried {
  std::string hostPath;  // what would be written, absolute where it can be told
  FileKind kind = FileKind::Regular;
};
WriteTried tryForWriting(BoardPath path, std::string_view role, std::span<const ProtectedFile> protectedFiles);
// The same for standard output ("-"), which is always written directly.
OutputFile openStandardOutput(std::string_view role, std::span<const ProtectedFile> protectedFiles);
// The instance name systemd gives a unit of a path, as systemd-escape
// --path makes it ("/srv/bbs" is "srv-bbs"): for the hints that name the
// board's own unit.
std::string systemdEscapedPath(std::string_view path);

// How long a FIFO, device or socket output may take nothing before the run
// fails (tests shorten it with QUILLORY_TEST_STALL_SECONDS), and how many
// bytes a second more the whole write may take: a 16 MiB page gets about
// five minutes, a bulletin the stall's own 30 s.
inline constexpr int kStallSeconds = 30;
inline constexpr std::int64_t kDeadlineBytesPerSecond = 64 * 1024;
// Appends the bytes unchanged. Throws RunFailure when they cannot all be
// written, or when a bounded output takes nothing for kStallSeconds.
void writeBytes(OutputFile& file, std::string_view bytes);
// Makes everything written durable and puts it in place of the old file,
// keeping the old file's permission bits and, where allowed, its owner and
// group (never its setuid, setgid or sticky bits).
// Throws RunFailure on any failure, the old file then being left as it was.
// The directory is synced after the rename where the system can; a failure
// of that is a warning, not a failure, since the new file is then whole and
// in place already and the old one gone: failing would call a good run failed.
void closeFile(OutputFile& file);

}  // namespace quillory
