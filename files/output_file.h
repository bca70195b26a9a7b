#pragma once

#include <span>
#include <string>
#include <string_view>

#include "files/file_descriptor.h"
#include "files/input_file.h"

namespace quillory {

// A file being written as a whole. A regular file is written to a temporary
// file beside it and renamed over it at closeFile(), so readers always see the
// old file or the new one, whole; until then the target is untouched, and a
// file that is dropped unclosed leaves no trace. A target that exists and is
// not a regular file (a terminal, a FIFO) is written directly.
struct OutputFile {
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();

  FileDescriptor fd;
  std::string targetPath;     // the file that receives the bytes
  std::string temporaryPath;  // empty when writing directly
};

// Opens the file at a DOS-form path for writing its whole new content. Throws
// RunFailure on an empty path, a missing directory, a directory, a file that
// may not be written, or a file that is one of `untouchable` (the same file,
// by device and inode, after following links).
OutputFile openForWriting(std::string_view dosPath, std::span<const FileIdentity> untouchable);

// Appends the bytes unchanged. Throws RunFailure when they cannot all be written.
void writeBytes(OutputFile& file, std::string_view bytes);

// Makes everything written durable and puts it in place of the old file.
// Throws RunFailure on any failure, the old file then being left as it was.
void closeFile(OutputFile& file);

}  // namespace quillory
