#include "files/input_file.h"

#include <fcntl.h>

#include "files/dos_path.h"
#include "files/file_failure.h"

namespace quillory {

OpenedInput openExisting(std::string_view dosPath, std::string_view role, InputKinds allowed,
                         std::string_view driveRoot) {
  HostPath host = findExisting(dosPath, role, driveRoot);
  OpenedInput opened;
  opened.hostPath = host.path;
  opened.origin.held = host.ownDescriptor.isOpen();
  if (opened.origin.held) {
    opened.fd = std::move(host.ownDescriptor);
  } else {
    // The pinned entry tells its kind before anything opens it: a FIFO is
    // refused without waking a writer that waits on it.
    FileKind kind = FileKind::Other;
    FileIdentity identity;
    if (!describeHandle(host.entry.get(), kind, identity)) failToOpen(host.path, dosPath, role, lastErrorReason());
    refuseOtherKinds(kind, false, allowed, host.path, dosPath, role);
    std::string reason;
    opened.fd = openFoundEntry(host, O_RDONLY | O_NONBLOCK, reason);
    if (!opened.fd.isOpen()) failToOpen(host.path, dosPath, role, reason);
    const int flags = fcntl(opened.fd.get(), F_GETFL);
    if (flags < 0 || fcntl(opened.fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
      failToOpen(host.path, dosPath, role, lastErrorReason());
    }
    opened.origin.fromCurrentDirectory = host.fromCurrentDirectory;
    opened.origin.walked = std::move(host.walked);
  }
  if (!describeHandle(opened.fd.get(), opened.kind, opened.identity, &opened.origin.ownership)) {
    failToOpen(host.path, dosPath, role, lastErrorReason());
  }
  refuseOtherKinds(opened.kind, opened.origin.held, allowed, host.path, dosPath, role);
  return opened;
}

}  // namespace quillory
