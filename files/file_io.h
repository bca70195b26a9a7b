#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_descriptor.h"
#include "files/path_trust.h"

namespace quillory {

// The few system calls that the rules of files/ are written over, one
// implementation per platform. Each returns -1 (or false) on failure, and
// lastErrorReason() then says why.

// Reads up to `size` bytes from the handle's position; 0 at the end (a
// closed pipe included).
std::int64_t readSome(NativeHandle handle, char* data, size_t size);
// Reads up to `size` bytes at `offset`, leaving any position alone.
std::int64_t readSomeAt(NativeHandle handle, char* data, size_t size, std::int64_t offset);
// Writes up to `size` bytes; how many were taken.
std::int64_t writeSome(NativeHandle handle, const char* data, size_t size);
// Makes what was written durable.
bool syncToDisk(NativeHandle handle);
// The system's message for the error of the call that just failed.
std::string lastErrorReason();

// What a path or a handle leads to.
enum class FileKind { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

// Whether a write to the handle may wait on another program for good: a
// FIFO, a device or a socket (POSIX; never on Windows), but a terminal the
// program was handed (not `namedByPath`), which is written as the console is.
bool writesMayStall(NativeHandle handle, FileKind kind, bool namedByPath);
// Waits a little, as after a "ready" that still took nothing.
void pauseBriefly();
// Waits up to `milliseconds` until the handle can take bytes: 1 when it
// can, 0 when the time ran out, -1 on an error.
int waitForRoom(NativeHandle handle, int milliseconds);
// After waitForRoom(): writes up to `size` bytes without waiting (a socket's
// send that does not block); at most kAtomicWriteBytes go to a pipe that a
// blocking write could otherwise wait on. -1 with wouldHaveWaited() set
// when no byte could be taken.
inline constexpr size_t kAtomicWriteBytes = 4096;  // PIPE_BUF on Linux
std::int64_t writeSomeNow(NativeHandle handle, const char* data, size_t size, bool socket);
bool wouldHaveWaited();

// Which file an open handle refers to, whatever path reached it.
struct FileIdentity {
  std::uint64_t device = 0;  // the volume
  std::uint64_t inode = 0;   // the file on it
  bool operator==(const FileIdentity&) const = default;
};

#ifndef _WIN32
// What a file of this st_mode is.
FileKind kindOfMode(std::uint32_t mode);
// The POSIX access list of the file `fd` (open for lookups only, O_PATH)
// refers to, in the kernel's form; empty when it has none or it cannot be read.
std::string accessListBytes(int fd);
// Calls `take` with each name in the directory `dir` (its "." and ".."
// too), read in large batches, until it returns false. False, with errno,
// when the directory cannot be opened or read.
bool forEachName(int dir, const std::function<bool(std::string_view name)>& take);
#endif
// What the handle is and which file it refers to; and, where `ownership`
// is given, who owns it (left as it is on Windows).
bool describeHandle(NativeHandle handle, FileKind& kind, FileIdentity& identity, FileOwnership* ownership = nullptr);
// The first hole of the file at or after `offset` as the file system keeps
// it (Linux: SEEK_HOLE, then SEEK_DATA): `start` and `end`, INT64_MAX when
// it runs to the end. False where the system does not say (Windows).
bool findHole(NativeHandle handle, std::int64_t offset, std::int64_t length, std::int64_t& start, std::int64_t& end);
// The length of the file the handle refers to.
std::int64_t sizeOfFile(NativeHandle handle);

// The page cache (Linux; elsewhere the system's own and left alone): a hint
// that the file is read from start to end, which pages of a part of it are
// cached now (one flag a page; empty when that cannot be told), and the
// dropping of a part's pages from the cache.
size_t cachePageSize();
void adviseSequentialRead(NativeHandle handle);
std::vector<std::uint8_t> cachedPages(NativeHandle handle, std::int64_t offset, std::int64_t length);
void dropCachedPages(NativeHandle handle, std::int64_t offset, std::int64_t length);

// How the programs name standard input and output on their command lines.
inline constexpr std::string_view kStandardStreamName = "-";

// Copies of the process's standard input and output, for the programs' "-";
// not open when there is none.
FileDescriptor copyOfStandardInput();
FileDescriptor copyOfStandardOutput();
// Whether the handle is a terminal (a console on Windows).
bool isTerminal(NativeHandle handle);
// Whether the process acts as root, whose walks judge what they pass (never on Windows).
bool runsAsRoot();
// The current directory's absolute path (POSIX: getcwd()); empty when it
// has none that can be told, and on Windows, where no unit names it.
std::string currentDirectoryPath();
// Text saved in the system's ANSI code page (Windows: Notepad's "ANSI", as
// cp1252), as UTF-8; nothing where there is no such code page (POSIX) or
// the bytes are not text of it.
std::optional<std::string> utf8FromSystemCodePage(std::string_view bytes);

}  // namespace quillory
