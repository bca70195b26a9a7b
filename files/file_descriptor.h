#pragma once

#include <utility>

namespace quillory {

// The system's handle of an open file: a descriptor on POSIX systems, a
// HANDLE on Windows.
#ifdef _WIN32
using NativeHandle = void*;
#else
using NativeHandle = int;
#endif

// The value that no open file has (-1, or INVALID_HANDLE_VALUE).
NativeHandle noNativeHandle();
// Closes the handle; false when the close itself failed.
bool closeNativeHandle(NativeHandle handle);

// Owns one open file handle and closes it when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(NativeHandle handle) : handle_(handle) {}
  FileDescriptor(FileDescriptor&& other) noexcept : handle_(std::exchange(other.handle_, noNativeHandle())) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, noNativeHandle());
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  NativeHandle get() const { return handle_; }
  bool isOpen() const { return handle_ != noNativeHandle(); }
  // Closes the handle; returns false when the close itself failed.
  bool reset() { return !isOpen() || closeNativeHandle(std::exchange(handle_, noNativeHandle())); }

 private:
  NativeHandle handle_ = noNativeHandle();
};

}  // namespace quillory
