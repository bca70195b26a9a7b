#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_descriptor.h"

namespace quillory {

// Which file an open descriptor refers to, whatever path reached it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file opened for reading only, without any lock: other programs may go on
// reading and writing it while it is open.
struct InputFile {
  FileDescriptor fd;
  FileIdentity identity;
  std::vector<char> byteBuffer;  // readByte's read-ahead
  size_t bytePos = 0;
  size_t byteEnd = 0;
  bool atEnd = false;
};

// Opens an existing regular file found by its DOS-form path. Never creates or
// truncates anything. Throws RunFailure when the file is missing, is a
// directory or cannot be opened.
InputFile openForReading(std::string_view dosPath);

// The next byte in file order (0 to 255), or -1 at the end of the file.
// Throws RunFailure on a read error.
int readByte(InputFile& file);

// The file's current length in bytes.
std::int64_t fileLength(const InputFile& file);

// Fills `out` with the bytes at `offset`; bytes beyond the current end of the
// file read as zeros. Throws RunFailure on a read error.
void readAt(const InputFile& file, std::int64_t offset, std::span<char> out);

// Closes the file. Throws RunFailure if the close fails.
void closeFile(InputFile& file);

}  // namespace quillory
