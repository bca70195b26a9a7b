#include <windows.h>

#include "files/file_seam.h"

namespace quillory {

// Opened for reading only, letting the board go on reading, writing and even
// deleting the file; nothing is locked.
FileDescriptor openFoundForReading(const HostPath& host, const Found&, std::string& reason) {
  FileDescriptor fd(CreateFileW(host.nativePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!fd.isOpen()) reason = lastErrorReason();
  return fd;
}

std::uint32_t ownerOfFolder(const Found&) { return 0; }

}  // namespace quillory
