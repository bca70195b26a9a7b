#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/file_failure.h"
#include "files/file_seam.h"

namespace quillory {

FileDescriptor openFoundForReading(const HostPath&, const Found& found, std::string& reason) {
  FileDescriptor fd = openFoundEntry(found, O_RDONLY | O_NONBLOCK, reason);
  // A regular file's reads never wait, whatever the flag says.
  if (!fd.isOpen() || found.kind == FileKind::Regular) return fd;
  // The open did not wait for a writer; the reads may wait for one that is there.
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    reason = systemReason(errno);
    return FileDescriptor();
  }
  return fd;
}

std::uint32_t ownerOfFolder(const Found& found) {
  struct stat folder;
  return fstat(found.directory.get(), &folder) == 0 ? static_cast<std::uint32_t>(folder.st_uid) : 0;
}

}  // namespace quillory
