#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/dos_path.h"
#include "files/run_failure.h"

namespace quillory {
namespace {

constexpr size_t kByteBufferSize = 4096;

}  // namespace

InputFile openForReading(std::string_view dosPath) {
  const std::optional<std::string> hostPath = findExistingPath(dosPath);
  if (!hostPath) throw RunFailure();
  InputFile file;
  file.fd = FileDescriptor(::open(hostPath->c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  if (!file.fd.isOpen()) throw RunFailure();
  struct stat info;
  if (fstat(file.fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) throw RunFailure();
  file.identity = {info.st_dev, info.st_ino};
  return file;
}

int readByte(InputFile& file) {
  if (file.bytePos == file.byteEnd) {
    if (file.atEnd) return -1;
    file.byteBuffer.resize(kByteBufferSize);
    ssize_t n;
    do {
      n = ::read(file.fd.get(), file.byteBuffer.data(), file.byteBuffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) throw RunFailure();
    if (n == 0) {
      file.atEnd = true;
      return -1;
    }
    file.bytePos = 0;
    file.byteEnd = static_cast<size_t>(n);
  }
  return static_cast<unsigned char>(file.byteBuffer[file.bytePos++]);
}

std::int64_t fileLength(const InputFile& file) {
  struct stat info;
  if (fstat(file.fd.get(), &info) != 0) throw RunFailure();
  return static_cast<std::int64_t>(info.st_size);
}

void readAt(const InputFile& file, std::int64_t offset, std::span<char> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::pread(file.fd.get(), out.data() + filled, out.size() - filled,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw RunFailure();
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  std::memset(out.data() + filled, 0, out.size() - filled);
}

void closeFile(InputFile& file) {
  if (!file.fd.reset()) throw RunFailure();
}

}  // namespace quillory
