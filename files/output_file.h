#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_descriptor.h"
#include "files/input_file.h"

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
// a file dropped unclosed leaves nothing behind. A FIFO or a character device
// is written directly.
struct OutputFile {
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();

  FileDescriptor fd;
  FileDescriptor directory;   // holds the target; not open when writing directly
  std::string targetName;     // the target's name in `directory`
  bool targetExists = false;  // a regular file is replaced, not created
  bool unnamed = false;       // `fd` is an unnamed temporary file
  std::string temporaryName;  // a named temporary file in `directory`, while there is one
  std::string dosPath;        // as configured, for messages
  std::string hostPath;       // the file written, for messages
  std::vector<std::string> warnings;  // things the sysop should know; the file is still written
  // Windows: the target and the temporary file, for the wide-character calls.
  std::wstring nativeTarget;
  std::wstring nativeTemporary;
};

// Opens the bulletin at a DOS-form path for writing its whole new content.
// A symbolic link at the end of the path is followed only when it belongs to
// the user running the program or to the owner of its directory. Throws
// RunFailure, with the reason, on an empty or unusable path, a missing
// directory, a directory, a block device, a socket, a FIFO that nobody reads,
// a file that may not be written, or one of `protectedFiles`.
OutputFile openForWriting(std::string_view dosPath, std::span<const ProtectedFile> protectedFiles);
// Appends the bytes unchanged. Throws RunFailure when they cannot all be written.
void writeBytes(OutputFile& file, std::string_view bytes);
// Makes everything written durable and puts it in place of the old file,
// keeping the old file's mode and, where allowed, its owner and group.
// Throws RunFailure on any failure, the old file then being left as it was.
void closeFile(OutputFile& file);

}  // namespace quillory
