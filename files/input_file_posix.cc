#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "files/dos_path.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return systemReason(EISDIR);
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode)) return "is a character device";
  if (S_ISBLK(mode)) return "is a block device";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

struct OpenedInput {
  FileDescriptor fd;
  struct stat info;
  std::string hostPath;
};

OpenedInput openExisting(std::string_view dosPath, std::string_view role) {
  const std::string doing = "cannot open " + std::string(role);
  HostPath host = lookUpDosPath(dosPath);
  if (!host.problem.empty()) failOnFile(doing, host.path, dosPath, host.problem);
  if (!host.found) failOnFile(doing, host.path, dosPath, noEntryReason(host));
  OpenedInput opened;
  opened.hostPath = host.path;
  opened.fd = FileDescriptor(
      openat(host.directory.get(), host.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!opened.fd.isOpen()) failOnFile(doing, host.path, dosPath, systemReason(errno));
  if (fstat(opened.fd.get(), &opened.info) != 0) failOnFile(doing, host.path, dosPath, systemReason(errno));
  return opened;
}

}  // namespace

InputFile openForReading(std::string_view dosPath, std::string_view role) {
  OpenedInput opened = openExisting(dosPath, role);
  if (!S_ISREG(opened.info.st_mode)) {
    failOnFile("cannot open " + std::string(role), opened.hostPath, dosPath,
               kindOf(opened.info.st_mode) + "; it must be a regular file");
  }
  InputFile file;
  file.fd = std::move(opened.fd);
  file.identity = {opened.info.st_dev, opened.info.st_ino};
  file.role = role;
  file.dosPath = dosPath;
  file.hostPath = std::move(opened.hostPath);
  return file;
}

std::int64_t fileLength(const InputFile& file) {
  struct stat info;
  if (fstat(file.fd.get(), &info) != 0) {
    failOnFile("cannot read " + file.role, file.hostPath, file.dosPath, systemReason(errno));
  }
  return static_cast<std::int64_t>(info.st_size);
}

void readAt(const InputFile& file, std::int64_t offset, std::span<char> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::pread(file.fd.get(), out.data() + filled, out.size() - filled,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(filled)));
    if (n < 0) {
      if (errno == EINTR) continue;
      failOnFile("cannot read " + file.role, file.hostPath, file.dosPath, systemReason(errno));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  std::memset(out.data() + filled, 0, out.size() - filled);
}

void closeFile(InputFile& file) {
  if (!file.fd.reset()) failOnFile("cannot close " + file.role, file.hostPath, file.dosPath, systemReason(errno));
}

FileContents readWholeFile(std::string_view dosPath, std::string_view role, size_t maxBytes) {
  OpenedInput opened = openExisting(dosPath, role);
  const std::string doing = "cannot read " + std::string(role);
  const mode_t mode = opened.info.st_mode;
  if (!S_ISREG(mode) && !S_ISFIFO(mode)) {
    failOnFile(doing, opened.hostPath, dosPath, kindOf(mode) + "; it must be a regular file or a pipe");
  }
  // The open did not wait for a writer; the reads may wait for one that is there.
  fcntl(opened.fd.get(), F_SETFL, fcntl(opened.fd.get(), F_GETFL) & ~O_NONBLOCK);
  FileContents contents;
  contents.identity = {opened.info.st_dev, opened.info.st_ino};
  char buffer[16 * 1024];
  while (contents.bytes.size() <= maxBytes) {
    const size_t wanted = std::min(sizeof buffer, maxBytes + 1 - contents.bytes.size());
    const ssize_t n = ::read(opened.fd.get(), buffer, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      failOnFile(doing, opened.hostPath, dosPath, systemReason(errno));
    }
    if (n == 0) break;
    contents.bytes.append(buffer, static_cast<size_t>(n));
  }
  if (contents.bytes.size() > maxBytes) {
    failOnFile(doing, opened.hostPath, dosPath, "holds more than " + std::to_string(maxBytes) + " bytes");
  }
  if (!opened.fd.reset()) failOnFile("cannot close " + std::string(role), opened.hostPath, dosPath, systemReason(errno));
  contents.hostPath = std::move(opened.hostPath);
  return contents;
}

}  // namespace quillory
