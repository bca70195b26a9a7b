#include "files/file_failure.h"

#include <cstring>

#include "base/ascii.h"
#include "base/run_failure.h"
#include "files/dos_path.h"

namespace quillory {

std::string shownPaths(std::string_view hostPath, std::string_view dosPath) {
  std::string shown = printable(hostPath);
  if (hostPath != dosPath) shown += " (" + printable(dosPath) + ")";
  return shown;
}

std::string fileMessage(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                        std::string_view reason) {
  return std::string(doing) + " " + shownPaths(hostPath, dosPath) + ": " + std::string(reason);
}

void failOnFile(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                std::string_view reason) {
  throw RunFailure(fileMessage(doing, hostPath, dosPath, reason));
}

std::string kindReason(FileKind kind) {
  switch (kind) {
    case FileKind::Directory:
      return "Is a directory";
    case FileKind::Fifo:
      return "is a FIFO";
    case FileKind::CharacterDevice:
      return "is a character device";
    case FileKind::BlockDevice:
      return "is a block device";
    case FileKind::Socket:
      return "is a socket";
    case FileKind::Regular:
    case FileKind::Other:
      break;
  }
  return "is not a regular file";
}

std::string noEntryReason(std::string_view name, std::string_view directory) {
  return "no entry matching \"" + printable(name) + "\" in " + printable(directory);
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace quillory
