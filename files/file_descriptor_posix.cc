/*
 * Supplies the POSIX handle operations: -1 for none, and close().
 */
#include "files/file_descriptor.h"

#include <unistd.h>

namespace quillory {

NativeHandle noNativeHandle() { return -1; }

bool closeNativeHandle(NativeHandle handle) { return ::close(handle) == 0; }

}  // namespace quillory
