#pragma once

namespace quillory {

// Owns one open POSIX file descriptor and closes it when it goes out of scope.
// Every open descriptor is also known to closeAll(), which the run's finish
// calls so that no file stays open after a failure.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd);
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

  // Closes the descriptor; returns false when close() itself failed.
  bool reset();

 private:
  int fd_ = -1;
};

// Closes every descriptor still held by a FileDescriptor; does nothing when none is open.
void closeAll();

}  // namespace quillory
