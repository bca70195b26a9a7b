#include "files/input_file.h"

#include <windows.h>

#include "files/dos_path.h"
#include "files/file_failure.h"

namespace quillory {

// Opened for reading only, letting the board go on reading, writing and even
// deleting the file; nothing is locked. A directory is only named: it cannot
// be opened as a file.
OpenedInput openExisting(std::string_view dosPath, std::string_view role, std::string_view driveRoot) {
  const HostPath host = findExisting(dosPath, role, driveRoot);
  OpenedInput opened;
  opened.hostPath = host.path;
  const DWORD attributes = GetFileAttributesW(host.nativePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    opened.kind = FileKind::Directory;
    return opened;
  }
  opened.fd = FileDescriptor(CreateFileW(host.nativePath.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened.fd.isOpen() || !describeHandle(opened.fd.get(), opened.kind, opened.identity)) {
    failToOpen(host.path, dosPath, role, lastErrorReason());
  }
  return opened;
}

}  // namespace quillory
