#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/dos_path.h"
#include "files/file_descriptor.h"
#include "files/file_io.h"

namespace quillory {

// A regular file opened for reading only, without any lock: other programs
// may go on reading and writing it while it is open.
struct InputFile {
  FileDescriptor fd;
  FileIdentity identity;
  std::string role;      // "the user file", for messages
  std::string dosPath;   // as configured
  std::string hostPath;  // as found
};

// Opens an existing regular file found by its DOS-form path, without
// blocking (a FIFO never makes it wait). Never creates or truncates
// anything. Throws RunFailure, with the reason, when the file is missing,
// cannot be opened or is not a regular file.
// `driveRoot`, when not empty, is where the path's drive is on the host.
InputFile openForReading(std::string_view dosPath, std::string_view role, std::string_view driveRoot = {});
// The file's current length in bytes.
std::int64_t fileLength(const InputFile& file);
// Fills `out` with the bytes at `offset`; bytes beyond the current end of the
// file read as zeros. Throws RunFailure on a read error.
void readAt(const InputFile& file, std::int64_t offset, std::span<char> out);
// Closes the file. Throws RunFailure if the close fails.
void closeFile(InputFile& file);

// A small file read whole.
struct FileContents {
  std::string bytes;
  FileIdentity identity;
  std::string hostPath;
};

// Reads the whole of a regular file or a pipe found by its DOS-form path,
// opened without blocking; no more than `maxBytes` and one byte are ever
// read. Throws RunFailure when it cannot be opened or read, is of another
// kind, or holds more than `maxBytes`.
FileContents readWholeFile(std::string_view dosPath, std::string_view role, size_t maxBytes);
// The same for standard input, of any kind but a directory; shown as "-".
FileContents readStandardInput(std::string_view role, size_t maxBytes);

// A file found and opened for reading, before its kind is checked: the
// platform's part of the rules above.
struct OpenedInput {
  FileDescriptor fd;  // not open for a directory on Windows, which is only named
  FileKind kind = FileKind::Other;
  FileIdentity identity;
  std::string hostPath;
};
// Throws RunFailure: "cannot open ROLE PATHS: REASON".
[[noreturn]] void failToOpen(std::string_view hostPath, std::string_view dosPath, std::string_view role,
                             std::string_view reason);
// Looks the file up; throws RunFailure, as "cannot open ROLE ...", when the
// path cannot be used or names no entry.
HostPath findExisting(std::string_view dosPath, std::string_view role, std::string_view driveRoot);
// Finds the file, opens it without blocking and readies it for reads that
// may wait. Throws RunFailure, as "cannot open ROLE ...", when it cannot.
OpenedInput openExisting(std::string_view dosPath, std::string_view role, std::string_view driveRoot = {});

}  // namespace quillory
