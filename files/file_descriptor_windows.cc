/*
 * Supplies the Windows handle operations: INVALID_HANDLE_VALUE for none, and CloseHandle().
 */
#include "files/file_descriptor.h"

#include <windows.h>

namespace quillory {

NativeHandle noNativeHandle() { return INVALID_HANDLE_VALUE; }

bool closeNativeHandle(NativeHandle handle) { return CloseHandle(handle) != 0; }

}  // namespace quillory
