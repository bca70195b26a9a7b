#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "files/dos_path.h"
#include "files/run_failure.h"

namespace quillory {
namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kMaxTemporaryAttempts = 100;

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows a chain of symbolic links to the path of the file they point to, so
// that replacing that file keeps the links in place.
std::string followLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length < 0 || static_cast<size_t>(length) >= sizeof target) throw RunFailure();
    const std::string linkTarget(target, static_cast<size_t>(length));
    path = linkTarget.front() == '/' ? linkTarget : directoryOf(path) + "/" + linkTarget;
  }
  throw RunFailure();
}

bool isUntouchable(const struct stat& info, std::span<const FileIdentity> untouchable) {
  const FileIdentity identity{info.st_dev, info.st_ino};
  for (const FileIdentity& other : untouchable) {
    if (other == identity) return true;
  }
  return false;
}

// Creates a new, empty file beside `target` that no other program has open.
FileDescriptor createTemporaryBeside(const std::string& target, std::string& temporaryPath) {
  const std::string prefix =
      directoryOf(target) + "/." + baseNameOf(target) + ".new-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    const std::string candidate = prefix + std::to_string(attempt);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporaryPath = candidate;
      return FileDescriptor(fd);
    }
    if (errno != EEXIST) break;
  }
  throw RunFailure();
}

// An existing file keeps its permission bits and, where allowed, its owner.
void copyAttributes(int fd, const struct stat& old) {
  if (fchmod(fd, old.st_mode & 07777) != 0) throw RunFailure();
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Handing the file back to its owner needs privileges; without them the
    // new bulletin belongs to the caller, with the old permission bits.
  }
}

void syncDirectory(const std::string& dir) {
  const FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.isOpen()) fsync(fd.get());
}

}  // namespace

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd(std::move(other.fd)),
      targetPath(std::move(other.targetPath)),
      temporaryPath(std::exchange(other.temporaryPath, std::string())) {}

OutputFile::~OutputFile() {
  if (!temporaryPath.empty()) {
    fd.reset();
    unlink(temporaryPath.c_str());
  }
}

OutputFile openForWriting(std::string_view dosPath, std::span<const FileIdentity> untouchable) {
  OutputFile file;
  const std::string hostPath = pathForWriting(dosPath);
  struct stat existing;
  const bool exists = stat(hostPath.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) throw RunFailure();
  if (exists) {
    if (isUntouchable(existing, untouchable) || S_ISDIR(existing.st_mode)) throw RunFailure();
    // Opening without truncating tells whether this user may write the file,
    // and changes nothing in it.
    FileDescriptor direct(::open(hostPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!direct.isOpen()) throw RunFailure();
    if (!S_ISREG(existing.st_mode)) {
      file.fd = std::move(direct);
      file.targetPath = hostPath;
      return file;
    }
  }
  file.targetPath = followLinks(hostPath);
  file.fd = createTemporaryBeside(file.targetPath, file.temporaryPath);
  if (exists) copyAttributes(file.fd.get(), existing);
  return file;
}

void writeBytes(OutputFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw RunFailure();
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void closeFile(OutputFile& file) {
  if (file.temporaryPath.empty()) {
    if (!file.fd.reset()) throw RunFailure();
    return;
  }
  if (fsync(file.fd.get()) != 0) throw RunFailure();
  if (!file.fd.reset()) throw RunFailure();
  if (rename(file.temporaryPath.c_str(), file.targetPath.c_str()) != 0) throw RunFailure();
  file.temporaryPath.clear();
  syncDirectory(directoryOf(file.targetPath));
}

}  // namespace quillory
