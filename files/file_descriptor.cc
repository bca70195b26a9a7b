/*
 * Lists the address of each FileDescriptor that holds an open descriptor, so that closeAll() can
 * close them through their owners. A move must therefore replace the address in the list as well
 * as hand over the number.
 */
#include "files/file_descriptor.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace quillory {
namespace {

std::vector<FileDescriptor*>& openDescriptors() {
  static std::vector<FileDescriptor*> open;
  return open;
}

void forget(FileDescriptor* descriptor) {
  std::vector<FileDescriptor*>& open = openDescriptors();
  open.erase(std::remove(open.begin(), open.end(), descriptor), open.end());
}

}  // namespace

FileDescriptor::FileDescriptor(int fd) : fd_(fd) {
  if (fd_ >= 0) openDescriptors().push_back(this);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) {
  if (fd_ >= 0) {
    forget(&other);
    openDescriptors().push_back(this);
  }
  other.fd_ = -1;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    if (fd_ >= 0) {
      forget(&other);
      openDescriptors().push_back(this);
    }
    other.fd_ = -1;
  }
  return *this;
}

// Gives up the number before close(), so a failed close is not tried again. With nothing open it
// returns true.
bool FileDescriptor::reset() {
  if (fd_ < 0) return true;
  forget(this);
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

// Ends because reset() takes its own entry off the list.
void closeAll() {
  while (!openDescriptors().empty()) openDescriptors().back()->reset();
}

}  // namespace quillory
