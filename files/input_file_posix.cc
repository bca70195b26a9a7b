#include "files/input_file.h"

#include <fcntl.h>

#include "files/dos_path.h"
#include "files/file_failure.h"

namespace quillory {

OpenedInput openExisting(std::string_view dosPath, std::string_view role, std::string_view driveRoot) {
  HostPath host = findExisting(dosPath, role, driveRoot);
  OpenedInput opened;
  opened.hostPath = host.path;
  if (host.ownDescriptor.isOpen()) {
    opened.fd = std::move(host.ownDescriptor);
  } else {
    std::string reason;
    opened.fd = openFoundEntry(host, O_RDONLY | O_NONBLOCK, reason);
    if (!opened.fd.isOpen()) failToOpen(host.path, dosPath, role, reason);
    // The open did not wait for a writer; the reads may wait for one that is there.
    fcntl(opened.fd.get(), F_SETFL, fcntl(opened.fd.get(), F_GETFL) & ~O_NONBLOCK);
  }
  if (!describeHandle(opened.fd.get(), opened.kind, opened.identity)) {
    failToOpen(host.path, dosPath, role, lastErrorReason());
  }
  return opened;
}

}  // namespace quillory
