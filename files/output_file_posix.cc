#include "files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/file_seam.h"

namespace quillory {
namespace {

bool canNameUnnamedFiles() { return access(kOwnDescriptors, X_OK) == 0; }

// A new file with a temporary name of its own in the target's directory,
// made by `create`; the signal handler knows it from before it exists.
TemporaryFile takeTemporary(OutputFile& file, bool (*create)(OutputFile& file, const std::string& name)) {
  TemporaryFile temporary;
  const std::optional<std::string> name = takeTemporaryName([&](const std::string& candidate) {
    temporary.directory = FileDescriptor(fcntl(file.directory.get(), F_DUPFD_CLOEXEC, 0));
    temporary.name = candidate;
    if (temporary.directory.isOpen() && removeOnSignal(temporary) && create(file, candidate)) return Creation::Made;
    const int error = errno;
    temporary.release();
    errno = error;
    return error == EEXIST ? Creation::NameTaken : Creation::Failed;
  });
  if (!name) failToWrite(file, systemReason(errno == 0 ? EEXIST : errno));
  return temporary;
}

// A file that replaces another is created for its owner alone, and takes
// the old file's permission bits once it has its group; a new one is made
// as any new file there, so that a folder's default access list applies.
mode_t creationMode(const OutputFile& file) { return file.targetExists ? 0600 : 0666; }

bool createNamed(OutputFile& file, const std::string& name) {
  file.fd = FileDescriptor(openat(file.directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                                  creationMode(file)));
  return file.fd.isOpen();
}

// Gives the unnamed file `name` in the directory.
bool linkUnnamed(OutputFile& file, const std::string& name) {
  const std::string self = std::string(kOwnDescriptors) + '/' + std::to_string(file.fd.get());
  return linkat(AT_FDCWD, self.c_str(), file.directory.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// An unnamed file in the directory where the system has them, else a new file
// with a temporary name of its own that no other program has open.
void createTemporary(OutputFile& file) {
  if (canNameUnnamedFiles()) {
    file.fd = FileDescriptor(
        openat(file.directory.get(), kThisDirectory, O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode(file)));
    if (file.fd.isOpen()) {
      file.unnamed = true;
      return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) failToWrite(file, systemReason(errno));
  }
  file.temporary = takeTemporary(file, createNamed);
}

// The old file's access list and the user's own attributes go to the new
// file; the system's (security.*, trusted.*) are the system's to set, and a
// file system without attributes has none to copy.
bool isCopiedAttribute(std::string_view name) {
  return name == "system.posix_acl_access" || name.starts_with("user.");
}

void copyExtendedAttributes(OutputFile& file, const FileDescriptor& oldEntry) {
  const std::string self = std::string(kOwnDescriptors) + '/' + std::to_string(oldEntry.get());
  const ssize_t size = listxattr(self.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<size_t>(size), '\0');
  const ssize_t listed = listxattr(self.c_str(), names.data(), names.size());
  if (listed <= 0) return;
  names.resize(static_cast<size_t>(listed));
  for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    if (!isCopiedAttribute(name)) continue;
    const ssize_t length = getxattr(self.c_str(), name.c_str(), nullptr, 0);
    std::string value(static_cast<size_t>(std::max<ssize_t>(length, 0)), '\0');
    const ssize_t got = length < 0 ? -1 : getxattr(self.c_str(), name.c_str(), value.data(), value.size());
    if (got < 0 || fsetxattr(file.fd.get(), name.c_str(), value.data(), static_cast<size_t>(got), 0) != 0) {
      file.warnings.push_back(fileMessage("could not keep the attribute " + name + " of " + file.role, file.hostPath,
                                          file.dosPath, systemReason(errno), file.pathOrigin));
    }
  }
}

// The new file takes the old one's group, then its permission bits (never
// the setuid, setgid or sticky bits), access list and attributes, then its
// owner where the system lets it, as gzip keeps a file's: the group first,
// so that its bits never apply to another. A group that cannot be kept is
// said, so the board can tell why it cannot read its bulletin.
void copyAttributes(OutputFile& file, const struct stat& old, const FileDescriptor& oldEntry) {
  if (fchown(file.fd.get(), static_cast<uid_t>(-1), old.st_gid) != 0) {
    file.warnings.push_back(fileMessage("could not keep the group (gid " + std::to_string(old.st_gid) + ") of " +
                                            file.role,
                                        file.hostPath, file.dosPath, systemReason(errno), file.pathOrigin));
  }
  if (fchmod(file.fd.get(), old.st_mode & 0777) != 0) failToWrite(file, systemReason(errno));
  copyExtendedAttributes(file, oldEntry);
  // The owner last, where the system lets it; a run that may not keeps its own.
  if (fchown(file.fd.get(), old.st_uid, static_cast<gid_t>(-1)) != 0) return;
}

// Whether the user may write a file whose mode and owner are `info`, as the
// kernel decides it, for a system without /proc.
bool mayWriteByMode(const struct stat& info) {
  if (geteuid() == 0) return true;
  if (info.st_uid == geteuid()) return (info.st_mode & S_IWUSR) != 0;
  std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)) + 1);
  groups.resize(static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  groups.push_back(getegid());
  if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end()) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

// The directory's own entry is durable only once the directory is synced:
// a sync that fails is said, as the new file may not survive a crash. A
// file system that cannot sync a directory (EINVAL), or one mounted
// read-only beneath a writable overlay (EROFS), still has the file whole;
// so has a folder the run may not read (it is not opened).
void syncDirectory(OutputFile& file) {
  const FileDescriptor fd(openat(file.directory.get(), kThisDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.isOpen() || fsync(fd.get()) == 0 || errno == EINVAL || errno == EROFS) return;
  const std::string reason = systemReason(errno);
  const size_t slash = file.hostPath.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : file.hostPath.substr(0, std::max<size_t>(slash, 1));
  if (!folder.starts_with('/')) {
    const std::string here = currentDirectoryPath();
    folder = folder.empty() ? here : here == "/" ? "/" + folder : here + "/" + folder;
  }
  file.warnings.push_back(fileMessage("could not sync the folder " + shownUtf8Text(folder) + " that holds " + file.role,
                                      file.hostPath, file.dosPath,
                                      reason + "; it is in place, but a crash now could still lose it",
                                      file.pathOrigin));
}

}  // namespace

// A FIFO or a character device, opened without waiting for a reader; it
// stays non-blocking, for the writes with a deadline.
FileDescriptor openDevice(const OutputFile& file, const HostPath&, const Found& found) {
  std::string reason;
  FileDescriptor fd = openFoundEntry(found, O_WRONLY | O_NONBLOCK, reason);
  if (!fd.isOpen()) {
    failToWrite(file, errno == ENXIO && found.kind == FileKind::Fifo ? "is a FIFO that no program reads" : reason);
  }
  return fd;
}

// Asked of the pinned entry: a watcher of the board's files (inotify's
// IN_CLOSE_WRITE) must not see the old bulletin "written" before the new one
// is there.
void checkWritable(const OutputFile& file, const HostPath&, const Found& found) {
  const std::string self = std::string(kOwnDescriptors) + '/' + std::to_string(found.entry.get());
  if (faccessat(AT_FDCWD, self.c_str(), W_OK, AT_EACCESS) == 0) return;
  const int error = errno;
  // A root run acting for an account may not write an old file of root's: say how to give it the file.
  struct stat folder;
  const std::string giveIt =
      fstat(found.directory.get(), &folder) == 0 ? giveToActingAccount(file.hostPath, found.owner, folder.st_uid) : "";
  if (error == EACCES || error == EPERM) failToWrite(file, systemReason(error) + giveIt);
  // Only a missing /proc leaves the question to the mode bits.
  if (error != ENOENT) failToWrite(file, systemReason(error));
  struct stat old;
  if (fstat(found.entry.get(), &old) != 0) failToWrite(file, systemReason(errno));
  if (!mayWriteByMode(old)) failToWrite(file, systemReason(EACCES) + giveIt);
}

void checkFolderWritable(const OutputFile& file, const HostPath& host) {
  const Found* found = std::get_if<Found>(&host.state);
  const int folder = found ? found->directory.get() : std::get<Missing>(host.state).directory.get();
  if (faccessat(folder, kThisDirectory, W_OK | X_OK, AT_EACCESS) != 0) failToWrite(file, systemReason(errno));
}

void beginReplacement(OutputFile& file, HostPath& host) {
  if (Found* found = std::get_if<Found>(&host.state)) {
    file.directory = std::move(found->directory);
    file.targetName = found->name;
    file.targetExists = true;
  } else {
    Missing& missing = std::get<Missing>(host.state);
    file.directory = std::move(missing.directory);
    file.targetName = missing.name;
    file.exclusiveOnly = missing.exclusiveOnly;
  }
  file.replacing = true;
  removeStaleTemporaries(file.directory.get());
  createTemporary(file);
}

void keepAttributes(OutputFile& file, const Found& found) {
  struct stat old;
  if (fstat(found.entry.get(), &old) != 0) failToWrite(file, systemReason(errno));
  copyAttributes(file, old, found.entry);
}

namespace {

// A new name in a sticky folder that others may add to is taken only while free.
std::string takenNameReason(const OutputFile& file) {
  return "another program made that name while " + file.role +
         " was written; in a sticky folder that other accounts can add to, a run as root makes a file only under a "
         "name that is still free";
}

// Puts the named temporary file in place: over the old file by a rename, or
// under a new name that must stay free by a link of its own.
void moveTemporaryInPlace(OutputFile& file) {
  const int dir = file.directory.get();
  if (file.exclusiveOnly && !file.targetExists) {
    if (linkat(dir, file.temporary.name.c_str(), dir, file.targetName.c_str(), 0) != 0) {
      failToWrite(file, errno == EEXIST ? takenNameReason(file) : systemReason(errno));
    }
    file.temporary = TemporaryFile();  // its own name goes
    return;
  }
  if (renameat(dir, file.temporary.name.c_str(), dir, file.targetName.c_str()) != 0) {
    failToWrite(file, systemReason(errno));
  }
  file.temporary.release();
}

}  // namespace

void putInPlace(OutputFile& file) {
  // A new name is given the unnamed file directly.
  const bool inPlace = file.unnamed && !file.targetExists && linkUnnamed(file, file.targetName);
  if (file.unnamed && !inPlace) {
    if (!file.targetExists && errno != EEXIST) failToWrite(file, systemReason(errno));
    if (!file.targetExists && file.exclusiveOnly) failToWrite(file, takenNameReason(file));
    // An old file is replaced whole: the new one is named first, then renamed over it.
    file.temporary = takeTemporary(file, linkUnnamed);
  }
  file.unnamed = false;
  if (!file.fd.reset()) {
    // Synced before it was linked, a file already in place is whole: the
    // run did its work, and says what failed after.
    if (!inPlace) failToWrite(file, systemReason(errno));
    file.warnings.push_back(
        fileMessage("could not close " + file.role, file.hostPath, file.dosPath, systemReason(errno), file.pathOrigin));
  }
  if (file.temporary.exists()) moveTemporaryInPlace(file);
  syncDirectory(file);
}

}  // namespace quillory
