/*
 * Reads a bulletin into memory up to a fixed limit and replaces output files in one step, throwing
 * each failure as a ViewError with the path and the reason. readBulletin records the device and
 * inode of what it opened, and writeOutputFile compares them with its target, so reading comes
 * first. The `write` callback gets the path of a temporary file that already exists, as
 * writeBytesTo needs: it opens without O_CREAT.
 */
#include "view/view_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/dos_path.h"
#include "files/file_descriptor.h"
#include "view/view_error.h"

namespace quillory::view {
namespace {

[[noreturn]] void failTo(std::string_view doing, std::string_view path, std::string_view reason) {
  throw ViewError(std::string(doing) + " " + std::string(path) + ": " + std::string(reason));
}

// "b.html" gives ".", "/b.html" gives "/" and "out/b.html" gives "out". The temporary file goes
// there because rename cannot cross file systems.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The mask can only be read by setting it, so the second call puts it back.
mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

Bulletin readBulletin(const std::string& path) {
  const HostPath host = lookUpDosPath(path);
  if (!host.problem.empty()) failTo("cannot read", path, host.problem);
  if (!host.found) failTo("cannot read", path, std::strerror(ENOENT));
  // Not waiting for a writer: a FIFO nobody writes reads as empty.
  FileDescriptor fd(openat(host.directory.get(), host.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.isOpen()) failTo("cannot read", path, std::strerror(errno));
  struct stat info;
  if (fstat(fd.get(), &info) != 0) failTo("cannot read", path, std::strerror(errno));
  if (S_ISDIR(info.st_mode)) failTo("cannot read", path, std::strerror(EISDIR));
  // Only the open had to be non-blocking. Left on, a pipe whose writer is slow would fail with
  // EAGAIN instead of waiting.
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  Bulletin bulletin;
  bulletin.device = info.st_dev;
  bulletin.inode = info.st_ino;
  char buffer[64 * 1024];
  while (bulletin.bytes.size() <= kMaxBulletinBytes) {
    // Asks for at most one byte past the limit, enough to tell a full 16 MiB from too much.
    const ssize_t n = read(fd.get(), buffer, std::min(sizeof buffer, kMaxBulletinBytes + 1 - bulletin.bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failTo("cannot read", path, std::strerror(errno));
    if (n == 0) break;
    bulletin.bytes.append(buffer, static_cast<size_t>(n));
  }
  if (bulletin.bytes.size() > kMaxBulletinBytes) failTo("cannot read", path, "larger than 16 MiB; a bulletin is a few kilobytes");
  return bulletin;
}

void writeBytesTo(const std::string& path, std::string_view bytes, const std::string& shownPath) {
  const FileDescriptor fd(open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd.isOpen()) failTo("cannot write", shownPath, std::strerror(errno));
  while (!bytes.empty()) {
    const ssize_t n = write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failTo("cannot write", shownPath, std::strerror(errno));
    // write may take fewer bytes than offered; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Done before the rename, so that the new name does not come to stand for data not yet on disk.
  if (fsync(fd.get()) != 0) failTo("cannot write", shownPath, std::strerror(errno));
}

void writeOutputFile(const std::string& path, const Bulletin& bulletin,
                     const std::function<void(const std::string& temporaryPath)>& write) {
  struct stat old;
  const bool exists = stat(path.c_str(), &old) == 0;
  if (exists && old.st_dev == bulletin.device && old.st_ino == bulletin.inode) {
    failTo("cannot write", path, "refusing to write over the bulletin it shows");
  }
  if (exists && S_ISDIR(old.st_mode)) failTo("cannot write", path, std::strerror(EISDIR));
  std::string temporary = directoryOf(path) + "/.quillory-view-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) failTo("cannot write", path, std::strerror(errno));
  // mkstemp makes the file private to its owner. It gets the old file's mode instead, or that of a
  // newly created file: with a umask of 022, 0644.
  fchmod(fd, exists && S_ISREG(old.st_mode) ? old.st_mode & 07777 : 0666 & ~currentUmask());
  close(fd);
  try {
    write(temporary);
    if (rename(temporary.c_str(), path.c_str()) != 0) failTo("cannot write", path, std::strerror(errno));
  } catch (...) {
    unlink(temporary.c_str());
    throw;
  }
}

bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void prepareTerminal(bool) {}

}  // namespace quillory::view
