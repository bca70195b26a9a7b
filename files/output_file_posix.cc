#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "files/dos_path.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

constexpr std::string_view kDoing = "cannot write the bulletin";
constexpr int kMaxLinkHops = 40;
constexpr int kMaxTemporaryAttempts = 100;

// The one named temporary file that a signal must not leave behind. A signal
// handler can reach nothing else, so this is the program's only global state.
volatile sig_atomic_t gTemporaryDirectory = -1;
char gTemporaryName[64];

void removeTemporaryAndDie(int signal) {
  const int dir = gTemporaryDirectory;
  if (dir >= 0) unlinkat(dir, gTemporaryName, 0);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void catchSignalsOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old{};
    sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // as under nohup
    struct sigaction action{};
    action.sa_handler = removeTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

void rememberTemporary(int dir, const std::string& name) {
  catchSignalsOnce();
  std::memcpy(gTemporaryName, name.c_str(), name.size() + 1);
  gTemporaryDirectory = dir;
}

void forgetTemporary() { gTemporaryDirectory = -1; }

std::string kindReason(mode_t mode) {
  const char* kind = S_ISBLK(mode) ? "a block device" : S_ISSOCK(mode) ? "a socket" : "not a regular file";
  return std::string("is ") + kind + "; the bulletin must be a regular file, a FIFO or a character device";
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the path leads: the directory and name of the last component, with
// `info` of what is there (`exists` false for a new name).
struct Target {
  FileDescriptor directory;
  std::string name;
  std::string path;
  bool exists = false;
  struct stat info {};
};

[[noreturn]] void fail(const Target& target, std::string_view dosPath, std::string_view reason) {
  failOnFile(kDoing, target.path, dosPath, reason);
}

// The kernel's rule for links in shared directories: follow a link only when
// it is ours or belongs to the owner of the directory that holds it.
void checkLinkOwner(const Target& target, std::string_view dosPath, const struct stat& link) {
  struct stat dir;
  if (fstat(target.directory.get(), &dir) != 0) fail(target, dosPath, systemReason(errno));
  const uid_t user = geteuid();
  if (link.st_uid == user || link.st_uid == dir.st_uid) return;
  fail(target, dosPath,
       "refusing to follow a symbolic link owned by uid " + std::to_string(link.st_uid) +
           ", which is neither this user (uid " + std::to_string(user) + ") nor the owner of its directory (uid " +
           std::to_string(dir.st_uid) + ")");
}

// Moves `target` to what the link at its name points to. Returns false when
// the link names no path that can be walked (the links of /proc that stand
// for pipes), leaving `target` as it was.
bool followLink(Target& target, std::string_view dosPath) {
  std::string link(4096, '\0');
  const ssize_t length = readlinkat(target.directory.get(), target.name.c_str(), link.data(), link.size());
  if (length < 0 || static_cast<size_t>(length) >= link.size()) fail(target, dosPath, systemReason(errno));
  link.resize(static_cast<size_t>(length));
  const size_t slash = link.rfind('/');
  const std::string dirPart = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
  const std::string name = slash == std::string::npos ? link : link.substr(slash + 1);
  FileDescriptor dir(openat(target.directory.get(), dirPart.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  if (!dir.isOpen() || (fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno != ENOENT)) {
    return false;
  }
  const std::string base = parentOf(target.path);
  target.path = link.front() == '/' || base == "." ? link : base == "/" ? "/" + link : base + "/" + link;
  target.directory = std::move(dir);
  target.name = name.empty() ? "." : name;
  return true;
}

Target copyOf(const Target& target) {
  Target copy{FileDescriptor(fcntl(target.directory.get(), F_DUPFD_CLOEXEC, 0)), target.name, target.path,
              target.exists, target.info};
  return copy;
}

// Follows the links at the end of the path, each one only when its owner may
// be trusted. A link to a pipe or a device (/dev/stdout) is opened through
// the kernel, which knows the links of /proc that name no path; the links
// after it are still checked as far as they can be walked.
Target resolveTarget(std::string_view dosPath) {
  HostPath host = lookUpDosPath(dosPath);
  if (!host.problem.empty()) failOnFile(kDoing, host.path, dosPath, host.problem);
  Target target{std::move(host.directory), std::move(host.name), std::move(host.path)};
  std::optional<Target> direct;
  for (int hop = 0;; ++hop) {
    struct stat info;
    if (fstatat(target.directory.get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) fail(target, dosPath, systemReason(errno));
      return direct ? std::move(*direct) : std::move(target);
    }
    if (!S_ISLNK(info.st_mode)) {
      if (direct) return std::move(*direct);
      target.exists = true;
      target.info = info;
      return target;
    }
    if (hop == kMaxLinkHops) fail(target, dosPath, systemReason(ELOOP));
    checkLinkOwner(target, dosPath, info);
    struct stat pointed;
    if (!direct && fstatat(target.directory.get(), target.name.c_str(), &pointed, 0) == 0 &&
        (S_ISFIFO(pointed.st_mode) || S_ISCHR(pointed.st_mode))) {
      direct = copyOf(target);
      direct->exists = true;
      direct->info = pointed;
    }
    if (!followLink(target, dosPath)) {
      if (direct) return std::move(*direct);
      fail(target, dosPath, systemReason(errno));
    }
  }
}

void checkProtected(const Target& target, std::string_view dosPath, std::span<const ProtectedFile> protectedFiles) {
  const FileIdentity identity{target.info.st_dev, target.info.st_ino};
  for (const ProtectedFile& file : protectedFiles) {
    if (file.identity == identity) fail(target, dosPath, "refusing to write the bulletin over " + file.name);
  }
}

// Opens a FIFO or a character device without waiting for a reader, then
// writes to it as to any file.
FileDescriptor openDirectly(const Target& target, std::string_view dosPath) {
  FileDescriptor fd(
      openat(target.directory.get(), target.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.isOpen()) {
    if (errno == ENXIO && S_ISFIFO(target.info.st_mode)) fail(target, dosPath, "is a FIFO that no program reads");
    fail(target, dosPath, systemReason(errno));
  }
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

[[noreturn]] void failWith(const OutputFile& file, int error) {
  failOnFile(kDoing, file.hostPath, file.dosPath, systemReason(error));
}

bool canNameUnnamedFiles() { return access("/proc/self/fd", X_OK) == 0; }

// Tries short names of its own in the bulletin's directory until `create`
// makes a file of one that did not exist; the signal handler knows it from
// before it exists.
void takeTemporaryName(OutputFile& file, const std::function<bool(const std::string& name)>& create) {
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    const std::string name = ".quillory-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    rememberTemporary(file.directory.get(), name);
    if (create(name)) {
      file.temporaryName = name;
      return;
    }
    forgetTemporary();
    if (errno != EEXIST) break;
  }
  failWith(file, errno);
}

// An unnamed file in the directory where the system has them, else a new file
// with a short name of its own that no other program has open.
void createTemporary(OutputFile& file) {
  const int dir = file.directory.get();
  if (canNameUnnamedFiles()) {
    file.fd = FileDescriptor(openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.fd.isOpen()) {
      file.unnamed = true;
      return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) failWith(file, errno);
  }
  takeTemporaryName(file, [&](const std::string& name) {
    file.fd = FileDescriptor(openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    return file.fd.isOpen();
  });
}

// The new file takes the old one's mode, and its owner and group where the
// system lets it; failing both, at least the group, so the board can read it.
void copyAttributes(OutputFile& file, const struct stat& old) {
  if (fchmod(file.fd.get(), old.st_mode & 07777) != 0) failWith(file, errno);
  if (fchown(file.fd.get(), old.st_uid, old.st_gid) == 0) return;
  if (fchown(file.fd.get(), static_cast<uid_t>(-1), old.st_gid) == 0) return;
  file.warnings.push_back("could not keep the group (gid " + std::to_string(old.st_gid) + ") of the bulletin " +
                          shownPaths(file.hostPath, file.dosPath) + ": " + systemReason(errno));
}

void syncDirectory(int dir) {
  const FileDescriptor fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.isOpen()) fsync(fd.get());
}

// Gives the unnamed file `name` in the directory.
bool linkUnnamed(const OutputFile& file, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
  return linkat(AT_FDCWD, self.c_str(), file.directory.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void nameUnnamedTemporary(OutputFile& file) {
  if (!file.targetExists && linkUnnamed(file, file.targetName)) {
    file.unnamed = false;
    return;
  }
  takeTemporaryName(file, [&](const std::string& name) { return linkUnnamed(file, name); });
  file.unnamed = false;
}

}  // namespace

OutputFile::~OutputFile() {
  if (!temporaryName.empty()) {
    fd.reset();
    unlinkat(directory.get(), temporaryName.c_str(), 0);
    forgetTemporary();
  }
}

OutputFile openForWriting(std::string_view dosPath, std::span<const ProtectedFile> protectedFiles) {
  Target target = resolveTarget(dosPath);
  OutputFile file;
  file.dosPath = dosPath;
  file.hostPath = target.path;
  if (target.exists) {
    checkProtected(target, dosPath, protectedFiles);
    const mode_t mode = target.info.st_mode;
    if (S_ISDIR(mode)) fail(target, dosPath, systemReason(EISDIR));
    if (S_ISFIFO(mode) || S_ISCHR(mode)) {
      file.fd = openDirectly(target, dosPath);
      return file;
    }
    if (!S_ISREG(mode)) fail(target, dosPath, kindReason(mode));
    // Opening without truncating tells whether this user may write the file,
    // and changes nothing in it.
    const FileDescriptor direct(
        openat(target.directory.get(), target.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!direct.isOpen()) fail(target, dosPath, systemReason(errno));
  }
  file.directory = std::move(target.directory);
  file.targetName = target.name;
  file.targetExists = target.exists;
  createTemporary(file);
  if (target.exists) copyAttributes(file, target.info);
  return file;
}

void writeBytes(OutputFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failOnFile(kDoing, file.hostPath, file.dosPath, systemReason(errno));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void closeFile(OutputFile& file) {
  if (!file.directory.isOpen()) {
    if (!file.fd.reset()) failWith(file, errno);
    return;
  }
  if (fsync(file.fd.get()) != 0) failWith(file, errno);
  if (file.unnamed) nameUnnamedTemporary(file);
  if (!file.fd.reset()) failWith(file, errno);
  if (!file.temporaryName.empty()) {
    if (renameat(file.directory.get(), file.temporaryName.c_str(), file.directory.get(), file.targetName.c_str()) !=
        0) {
      failWith(file, errno);
    }
    file.temporaryName.clear();
    forgetTemporary();
  }
  syncDirectory(file.directory.get());
}

}  // namespace quillory
