#include "files/dos_path.h"

#include <dirent.h>
#include <linux/magic.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include "base/ascii.h"
#include "base/shown_text.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

// As the kernel's own limit: a longer chain of links is a loop.
constexpr int kMaxLinkHops = 40;
// /proc's own directory, where /proc/self is the one link walked through.
constexpr ino_t kProcRootInode = 1;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void appendComponent(std::string& path, std::string_view name) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return kThisDirectory;
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The given path's names before its `count`th, as the DOS path of a folder.
std::string givenFolder(const std::vector<std::string_view>& components, size_t count) {
  std::string folder;
  for (size_t i = 0; i < count && i < components.size(); ++i) {
    if (i > 0) folder.push_back('\\');
    folder.append(components[i]);
  }
  return folder;
}

// The folder a name was looked for in, as a message names it: absolute, as
// cron and systemd start in a folder the sysop did not choose; "." and the
// like stay where the current directory has no name.
std::string folderForMessage(const std::string& folder) {
  if (folder.starts_with('/')) return folder;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') return folder;
  std::string absolute = cwd;
  if (folder != kThisDirectory) appendComponent(absolute, folder);
  return absolute;
}

// One name still to walk: from the configured path, matched ignoring case
// when there is no exact match, or from a link, taken exactly as the kernel
// would.
struct Step {
  std::string name;
  bool fromLink = false;
};

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// The entry of `dir` equal to `name` ignoring ASCII case, the first in byte
// order; nothing when there is none, `error` set when the directory could
// not be read.
std::optional<std::string> entryIgnoringCase(int dir, std::string_view name, int& error) {
  const int listing = openat(dir, kThisDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) {
    error = errno;
    return std::nullopt;
  }
  std::unique_ptr<DIR, DirCloser> entries(fdopendir(listing));
  if (!entries) {
    error = errno;
    close(listing);
    return std::nullopt;
  }
  std::optional<std::string> match;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(entries.get());
    if (!entry) break;
    const std::string_view candidate = entry->d_name;
    if (equalIgnoringAsciiCase(candidate, name) && (!match || candidate < *match)) match = std::string(candidate);
  }
  if (errno != 0) {
    error = errno;
    return std::nullopt;
  }
  return match;
}

// The entry that `step` names in `dir`, opened for lookups only and never
// followed; `name` becomes the entry's own name. Not open when there is none
// (errno ENOENT) or it cannot be opened.
FileDescriptor openEntry(int dir, Step& step) {
  FileDescriptor entry(openat(dir, step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (entry.isOpen() || errno != ENOENT || step.fromLink || step.name == kThisDirectory || step.name == "..") return entry;
  int error = 0;
  const std::optional<std::string> match = entryIgnoringCase(dir, step.name, error);
  if (!match) {
    // A folder that may be searched but not listed (mode 0733) has only the
    // names as spelled: this one is missing, and an output may be created so.
    errno = error != 0 && error != EACCES ? error : ENOENT;
    return entry;
  }
  step.name = *match;
  return FileDescriptor(openat(dir, step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

bool isInProc(int fd) {
  struct statfs info;
  return fstatfs(fd, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// Whether `dir` is this process's own /proc/self/fd (or its thread's).
bool isOwnDescriptorDirectory(int dir) {
  struct stat info;
  if (fstat(dir, &info) != 0) return false;
  for (const char* own : {kOwnDescriptors, "/proc/thread-self/fd"}) {
    struct stat candidate;
    if (stat(own, &candidate) == 0 && candidate.st_dev == info.st_dev && candidate.st_ino == info.st_ino) return true;
  }
  return false;
}

std::optional<int> descriptorNumber(std::string_view name) {
  if (name.empty() || name.size() > 9) return std::nullopt;
  int number = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  return number;
}

bool isProcRoot(int dir) {
  struct stat info;
  return fstat(dir, &info) == 0 && info.st_ino == kProcRootInode && isInProc(dir);
}

// The walk's state: where it is, what is left, and what a message shows.
struct Walk {
  FileDescriptor dir;
  std::string at;             // `dir` as a message names it; empty for the current directory
  std::vector<Step> pending;  // the next name last
  size_t configuredLeft = 0;  // how many names of the configured path are still pending
  int hops = 0;
  // With a mapped drive, how deep below the drive's folder the configured
  // names have gone: ".." there stays at the folder, as C:\.. is C:\ on DOS.
  // Negative without a drive.
  int belowDrive = -1;
};

FileOwnership ownershipOf(const struct stat& info) {
  return {static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid),
          static_cast<std::uint32_t>(info.st_mode)};
}

// Starts the walk (again) at the root directory, which it then depends on.
std::string enterRoot(Walk& walk, HostPath& host) {
  walk.dir = FileDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  if (!walk.dir.isOpen() || fstat(walk.dir.get(), &info) != 0) return systemReason(errno);
  walk.at.assign(1, '/');  // not = "/": GCC 12 warns falsely (-Wrestrict)
  host.walked.push_back({walk.at, ownershipOf(info)});
  return {};
}

std::string linkOwnerProblem(const std::string& shown, uid_t owner) {
  return shownUtf8Text(shown) + " is a link owned by uid " + std::to_string(owner) +
         "; only links of root or of the running user are followed";
}

// Reads the link `entry` into `target` and puts what it names in front of
// the rest of the walk. Returns a problem, or nothing when the walk can go on.
std::string followLink(Walk& walk, HostPath& host, const FileDescriptor& entry, const struct stat& info,
                       const std::string& shown, std::string& target) {
  if (info.st_uid != geteuid() && info.st_uid != 0) return linkOwnerProblem(shown, info.st_uid);
  if (++walk.hops > kMaxLinkHops) return systemReason(ELOOP);
  target.assign(kMaxPathBytes + 1, '\0');
  const ssize_t length = readlinkat(entry.get(), "", target.data(), target.size());
  if (length < 0) return systemReason(errno);
  if (static_cast<size_t>(length) > kMaxPathBytes) return systemReason(ENAMETOOLONG);
  target.resize(static_cast<size_t>(length));
  if (target.empty()) return systemReason(ENOENT);
  if (target.front() == '/') {
    const std::string problem = enterRoot(walk, host);
    if (!problem.empty()) return problem;
  }
  std::vector<Step> names;
  size_t start = 0;
  while (start < target.size()) {
    const size_t end = std::min(target.find('/', start), target.size());
    if (end > start) names.push_back({target.substr(start, end - start), true});
    start = end + 1;
  }
  // A link to "/" itself names the root directory.
  if (names.empty()) names.push_back({kThisDirectory, true});
  walk.pending.insert(walk.pending.end(), names.rbegin(), names.rend());
  return {};
}

// Where a link at the end of the path leads, as a message shows it.
std::string linkedFrom(const std::string& linkPath, const std::string& target) {
  const std::string base = parentOf(linkPath);
  if (target.front() == '/' || base == kThisDirectory) return target;
  return base == "/" ? "/" + target : base + "/" + target;
}

// Whether the process was given descriptor `number` when it started. Every
// descriptor the program opens itself is close-on-exec, and one the caller
// passed on cannot be: it would not have outlived the exec.
bool wasGiven(int number) {
  const int flags = fcntl(number, F_GETFD);
  return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

// A copy of the descriptor that /proc/self/fd/N stands for, when it is one
// the program was given; never one of the walk's own.
std::variant<Unusable, Missing, Found, Held> ownDescriptor(std::string_view name, const std::string& shown) {
  const std::optional<int> number = descriptorNumber(name);
  if (!number || !wasGiven(*number)) return Unusable{shownUtf8Text(shown) + " names no descriptor the program was given"};
  FileDescriptor copy(fcntl(*number, F_DUPFD_CLOEXEC, 0));
  if (!copy.isOpen()) return Unusable{systemReason(errno)};
  return Held{std::move(copy)};
}


}  // namespace

HostPath lookUpDosPath(std::string_view dosPath, std::string_view driveRoot, TextOrigin origin) {
  std::string_view trimmed = withoutTrailingBlanks(dosPath);
  std::string_view rest = trimmed;
  if (rest.size() >= 2 && isAsciiLetter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  // A mapped drive's paths, "C:\BBS" and "C:BBS" alike, start at its host folder.
  const bool fromRoot = driveRoot.empty() ? !rest.empty() && isDosSeparator(rest.front()) : driveRoot.front() == '/';
  const std::vector<std::string_view> components = dosComponents(rest);
  HostPath host;
  if (!driveRoot.empty()) {
    host.path = driveRoot;
  } else if (fromRoot) {
    host.path.push_back('/');
  }
  const auto appendRest = [&](size_t from) {
    for (size_t i = from; i < components.size(); ++i) appendComponent(host.path, components[i]);
  };
  std::string problem = formProblem(trimmed, components);
  Walk walk;
  host.fromCurrentDirectory = !fromRoot;
  if (problem.empty() && fromRoot) {
    problem = enterRoot(walk, host);
  } else if (problem.empty()) {
    walk.dir = FileDescriptor(open(kThisDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!walk.dir.isOpen()) problem = systemReason(errno);
  }
  if (!problem.empty()) {
    host.state = Unusable{std::move(problem)};
    appendRest(0);
    return host;
  }
  for (auto it = components.rbegin(); it != components.rend(); ++it) walk.pending.push_back({std::string(*it)});
  walk.configuredLeft = components.size();
  // The drive's host folder is walked first, as written, by the same rules as a link.
  std::vector<Step> rootNames;
  for (size_t start = 0; start < driveRoot.size();) {
    const size_t end = std::min(driveRoot.find('/', start), driveRoot.size());
    if (end > start) rootNames.push_back({std::string(driveRoot.substr(start, end - start)), true});
    start = end + 1;
  }
  walk.pending.insert(walk.pending.end(), rootNames.rbegin(), rootNames.rend());
  if (!driveRoot.empty()) walk.belowDrive = 0;
  // Where the links at the end of the path lead, for messages.
  std::string linked;
  const auto fail = [&](std::string reason) {
    host.state = Unusable{std::move(reason)};
    appendRest(components.size() - walk.configuredLeft);
    return std::move(host);
  };
  while (!walk.pending.empty()) {
    Step step = std::move(walk.pending.back());
    walk.pending.pop_back();
    const bool configured = !step.fromLink;
    if (configured) --walk.configuredLeft;
    const bool last = walk.pending.empty();
    if (configured && walk.belowDrive >= 0) {
      if (step.name == "..") {
        if (walk.belowDrive == 0) {
          // The drive's folder is the floor: a ".." there names the folder itself.
          if (!last) continue;
          step.name = kThisDirectory;
        } else {
          --walk.belowDrive;
        }
      } else if (step.name != kThisDirectory) {
        ++walk.belowDrive;
      }
    }
    const std::string spelled = step.name;
    FileDescriptor entry = openEntry(walk.dir.get(), step);
    const int error = errno;
    if (configured) appendComponent(host.path, entry.isOpen() ? step.name : spelled);
    if (!entry.isOpen()) {
      // A number this process holds no descriptor of names nothing to create.
      if (last && isInProc(walk.dir.get()) && isOwnDescriptorDirectory(walk.dir.get())) {
        return fail(shownUtf8Text(configured ? host.path : step.name) + " names no descriptor the program was given");
      }
      if (error == ENOENT && last) {
        host.state = Missing{std::move(walk.dir), step.name};
        break;
      }
      if (error != ENOENT || !configured) return fail(systemReason(error));
      return fail(noEntryReason(spelled, folderForMessage(parentOf(host.path)), origin,
                                givenFolder(components, components.size() - walk.configuredLeft - 1)));
    }
    struct stat info;
    if (fstat(entry.get(), &info) != 0) return fail(systemReason(errno));
    const std::string shown = configured ? host.path : linked.empty() ? step.name : linked;
    if (S_ISLNK(info.st_mode) && isInProc(entry.get()) && !isProcRoot(walk.dir.get())) {
      // A descriptor of this process stands for itself; no other link of
      // /proc names a path that can be walked.
      if (!last || !isOwnDescriptorDirectory(walk.dir.get())) {
        return fail(shownUtf8Text(shown) + " is a link of /proc that names no file to follow");
      }
      host.state = ownDescriptor(step.name, shown);
      break;
    }
    if (S_ISLNK(info.st_mode)) {
      std::string target;
      std::string refused = followLink(walk, host, entry, info, shown, target);
      if (!refused.empty()) return fail(std::move(refused));
      if (last) linked = linkedFrom(linked.empty() ? host.path : linked, target);
      continue;
    }
    if (last) {
      const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
      host.state = Found{std::move(walk.dir), step.name, std::move(entry), kindOfMode(info.st_mode), identity};
      break;
    }
    if (!S_ISDIR(info.st_mode)) return fail(systemReason(ENOTDIR));
    walk.dir = std::move(entry);
    if (configured) {
      walk.at = host.path;
    } else {
      appendComponent(walk.at, step.name);
    }
    host.walked.push_back({walk.at, ownershipOf(info)});
  }
  host.linkedPath = linked.empty() ? host.path : linked;
  return host;
}

FileDescriptor openFoundEntry(const Found& found, int flags, std::string& reason) {
  FileDescriptor fd(openat(found.directory.get(), found.name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd.isOpen()) {
    reason = systemReason(errno);
    return fd;
  }
  struct stat opened, checked;
  if (fstat(fd.get(), &opened) != 0 || fstat(found.entry.get(), &checked) != 0) {
    reason = systemReason(errno);
    return FileDescriptor();
  }
  if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino) {
    reason = "was replaced while it was being opened";
    return FileDescriptor();
  }
  return fd;
}

std::string noEntryReason(const HostPath& path, const Missing& missing, std::string_view dosPath, TextOrigin origin) {
  std::string_view rest = withoutTrailingBlanks(dosPath);
  if (rest.size() >= 2 && isAsciiLetter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  const std::vector<std::string_view> components = dosComponents(rest);
  return noEntryReason(missing.name, folderForMessage(parentOf(path.path)), origin,
                       givenFolder(components, components.empty() ? 0 : components.size() - 1));
}

}  // namespace quillory
