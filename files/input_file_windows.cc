#include "files/input_file.h"

#include <windows.h>

#include "files/dos_path.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

// Windows has no FIFO that another account plants by a name the board
// uses: a pipe is taken by its path as ever.
constexpr bool kAsHeld = true;

}  // namespace

// Opened for reading only, letting the board go on reading, writing and even
// deleting the file; nothing is locked. A directory is only named: it cannot
// be opened as a file.
OpenedInput openExisting(std::string_view dosPath, std::string_view role, InputKinds allowed,
                         std::string_view driveRoot) {
  const HostPath host = findExisting(dosPath, role, driveRoot);
  OpenedInput opened;
  opened.hostPath = host.path;
  const DWORD attributes = GetFileAttributesW(host.nativePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    refuseOtherKinds(FileKind::Directory, kAsHeld, allowed, host.path, dosPath, role);
  }
  opened.fd = FileDescriptor(CreateFileW(host.nativePath.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened.fd.isOpen() || !describeHandle(opened.fd.get(), opened.kind, opened.identity)) {
    failToOpen(host.path, dosPath, role, lastErrorReason());
  }
  refuseOtherKinds(opened.kind, kAsHeld, allowed, host.path, dosPath, role);
  return opened;
}

}  // namespace quillory
