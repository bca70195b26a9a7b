#include "files/dos_path.h"

#include <dirent.h>
#include <linux/magic.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>

#include "base/ascii.h"
#include "base/shown_text.h"
#include "files/file_failure.h"
#include "files/user_database.h"

namespace quillory {
namespace {

// As the kernel's own limit: a longer chain of links is a loop.
constexpr int kMaxLinkHops = 40;
// /proc's own directory, where /proc/self is the one link walked through.
constexpr ino_t kProcRootInode = 1;
constexpr char kParentDirectory[] = "..";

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

std::optional<std::string> currentDirectoryName() {
  std::string cwd = currentDirectoryPath();
  if (cwd.empty()) return std::nullopt;
  return cwd;
}

// The folder a name was looked for in, as a message names it: absolute, as
// cron and systemd start in a folder the sysop did not choose; "." and the
// like stay where the current directory has no name.
std::string folderForMessage(const std::string& folder) {
  if (folder.starts_with('/')) return folder;
  std::optional<std::string> absolute = currentDirectoryName();
  if (!absolute) return folder;
  if (folder != kThisDirectory && !folder.empty()) appendComponent(*absolute, folder);
  return *absolute;
}

// One name still to walk: from the configured path, matched ignoring case
// when there is no exact match, or from a link, taken exactly as the kernel
// would.
struct Step {
  std::string name;
  bool fromLink = false;
  bool fromDrive = false;  // a name of a DRIVE line's host folder
};

// The entry of `dir` equal to `name` ignoring ASCII case, the first in byte
// order; nothing when there is none, `error` set when the directory could
// not be read.
std::optional<std::string> entryIgnoringCase(int dir, std::string_view name, int& error) {
  std::optional<std::string> match;
  const bool read = forEachName(dir, [&](std::string_view candidate) {
    if (equalIgnoringAsciiCase(candidate, name) && (!match || candidate < *match)) match = std::string(candidate);
    return true;
  });
  if (!read) {
    error = errno;
    return std::nullopt;
  }
  return match;
}

// The entry that `step` names in `dir`, opened for lookups only and never
// followed; `name` becomes the entry's own name, and `exact` says whether
// it is spelled so. Not open when there is none (errno ENOENT) or it cannot
// be opened.
FileDescriptor openEntry(int dir, Step& step, bool& exact) {
  exact = true;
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
  exact = false;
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

FileOwnership ownershipOf(const struct stat& info) {
  return {static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid),
          static_cast<std::uint32_t>(info.st_mode)};
}

bool isSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// How a root walk may take entries from the directory it is in.
enum class Folder { Unchangeable, Changeable, OpenSticky };

// The walk's state: where it is, what is left, and what a message shows.
struct Walk {
  Walk(const WalkRules& rules, HostPath& host) : rules(rules), host(host) {}
  const WalkRules& rules;
  HostPath& host;
  std::vector<std::string_view> components;  // of the configured path
  FileDescriptor dir;
  FileOwnership dirOwnership;  // a root walk's, of `dir`
  Folder folder = Folder::Unchangeable;
  std::string at;             // `dir` as a message names it; empty for the current directory
  std::vector<Step> pending;  // the next name last
  size_t configuredLeft = 0;  // how many names of the configured path are still pending
  int hops = 0;
  // With a mapped drive, how deep below the drive's folder the configured
  // names have gone: ".." there stays at the folder, as C:\.. is C:\ on DOS.
  // Negative without a drive.
  int belowDrive = -1;
  std::string linked;  // where the links at the end of the path lead, for messages
  TextOrigin origin = TextOrigin::Configuration;  // of the configured path, for messages
  bool done = false;
};

bool isRootWalk(const Walk& walk) { return walk.rules.trust != WalkTrust::AsUser; }

// "bbs", "group bbs" or "every account": who can change a folder.
std::string whoCanChangeText(const Changeable& changeable) {
  switch (changeable.by) {
    case ChangedBy::Owner:
      return userName(changeable.ownership.user);
    case ChangedBy::Group:
      return "group " + groupName(changeable.ownership.group);
    case ChangedBy::Everyone:
    case ChangedBy::NoOne:
      break;
  }
  return "every account";
}

// Notes a folder that another account can change; in a walk that may not
// pass one, that refuses the walk (the run's own message says why).
std::string noteChangeable(Walk& walk, Changeable changeable) {
  if (!walk.host.changeable) walk.host.changeable = std::move(changeable);
  if (walk.rules.trust != WalkTrust::RootOnly) return {};
  walk.host.untrusted = true;
  return shownUtf8Text(walk.host.changeable->shown) + " can be changed by " + whoCanChangeText(*walk.host.changeable);
}

// A root walk judges each directory as it enters it.
std::string judgeEntered(Walk& walk, const struct stat& info, const std::string& shown) {
  if (!isRootWalk(walk)) return {};
  walk.dirOwnership = ownershipOf(info);
  const ChangedBy by = whoCanChange(walk.dirOwnership);
  walk.folder = isOpenStickyFolder(walk.dirOwnership) ? Folder::OpenSticky
                : by == ChangedBy::NoOne              ? Folder::Unchangeable
                                                      : Folder::Changeable;
  if (walk.folder != Folder::Changeable) return {};
  return noteChangeable(walk, {shown, walk.dirOwnership, by});
}

// Starts the walk (again) at the root directory, which it then depends on.
std::string enterRoot(Walk& walk) {
  walk.dir = FileDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info;
  if (!walk.dir.isOpen() || fstat(walk.dir.get(), &info) != 0) return systemReason(errno);
  walk.at.assign(1, '/');  // not = "/": GCC 12 warns falsely (-Wrestrict)
  return judgeEntered(walk, info, walk.at);
}

// The name of the current directory's ancestor `depth` folders up, of
// `levels` below the root, for a message: from getcwd() where it agrees.
std::string ancestorName(size_t depth, size_t levels) {
  const std::optional<std::string> cwd = currentDirectoryName();
  const size_t names = !cwd || *cwd == "/" ? 0 : static_cast<size_t>(std::count(cwd->begin(), cwd->end(), '/'));
  if (cwd && names == levels) {
    std::string name = *cwd;
    for (size_t i = 0; i < depth; ++i) name = parentOf(name);
    return name;
  }
  if (depth == 0) return kThisDirectory;
  std::string name = kParentDirectory;
  for (size_t i = 1; i < depth; ++i) name += std::string("/") + kParentDirectory;
  return name;
}

// Who can change a folder on the way: an open sticky folder holds for root
// what belongs to root, and what does not is judged as itself.
ChangedBy whoCanChangeOnTheWay(const FileOwnership& folder) {
  return isOpenStickyFolder(folder) ? ChangedBy::NoOne : whoCanChange(folder);
}

// A root walk from the current directory depends on it and on every folder
// above it, each reached through ".."; one that cannot be reached or
// described refuses the walk. The highest that another account can change
// is the one noted.
std::string judgeCurrentDirectory(Walk& walk) {
  struct stat info;
  if (fstat(walk.dir.get(), &info) != 0) return systemReason(errno);
  std::optional<Changeable> highest;
  size_t highestDepth = 0;
  if (const ChangedBy by = whoCanChangeOnTheWay(ownershipOf(info)); by != ChangedBy::NoOne) {
    highest = Changeable{{}, ownershipOf(info), by};
  }
  FileDescriptor at(openat(walk.dir.get(), kThisDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat below = info;
  size_t depth = 0;
  for (;;) {
    if (!at.isOpen()) return systemReason(errno);
    FileDescriptor parent(openat(at.get(), kParentDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat above;
    if (!parent.isOpen() || fstat(parent.get(), &above) != 0) return systemReason(errno);
    if (isSameFile(above, below)) break;
    ++depth;
    if (const ChangedBy by = whoCanChangeOnTheWay(ownershipOf(above)); by != ChangedBy::NoOne) {
      highest = Changeable{{}, ownershipOf(above), by};
      highestDepth = depth;
    }
    at = std::move(parent);
    below = above;
  }
  walk.at.clear();
  if (highest) {
    highest->shown = ancestorName(highestDepth, depth);
    if (std::string refused = noteChangeable(walk, std::move(*highest)); !refused.empty()) return refused;
  }
  return judgeEntered(walk, info, kThisDirectory);
}

// Starts the walk at the root directory or at the current one.
std::string startWalk(Walk& walk, bool fromRoot) {
  if (fromRoot) return enterRoot(walk);
  walk.dir = FileDescriptor(open(kThisDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!walk.dir.isOpen()) return systemReason(errno);
  return isRootWalk(walk) ? judgeCurrentDirectory(walk) : std::string();
}

// The folder the walk is in, as a message names it.
std::string shownFolder(const Walk& walk) { return shownUtf8Text(folderForMessage(walk.at.empty() ? kThisDirectory : walk.at)); }

std::string linkOwnerProblem(const std::string& shown, uid_t owner) {
  return shownUtf8Text(shown) + " is a link owned by uid " + std::to_string(owner) +
         "; only links of root or of the running user are followed";
}

// A link of root's in a folder another account can change: that account
// could have moved it there from anywhere.
std::string linkInChangeableFolder(const Walk& walk, const std::string& shown) {
  const ChangedBy by = whoCanChange(walk.dirOwnership);
  std::string wayOut(walk.rules.linkWayOut);
  const size_t account = wayOut.find("ACCOUNT");
  if (account != std::string::npos && by == ChangedBy::Owner) {
    wayOut.replace(account, 7, shownUtf8Text(userName(walk.dirOwnership.user)));
  }
  return shownUtf8Text(shown) + " is a link in " + shownFolder(walk) + ", a folder that " +
         whoCanChangeText({walk.at, walk.dirOwnership, by}) +
         " can change; a run as root follows a link only in a folder that no other account can change: " + wayOut;
}

// A root walk's judgement of the entry it has just pinned in its folder;
// empty when the walk may take it.
std::string judgeEntry(const Walk& walk, const struct stat& info, bool exact, const std::string& shown,
                       const std::string& spelled) {
  if (!isRootWalk(walk)) return {};
  if (walk.folder == Folder::OpenSticky) {
    const std::string where = ", in " + shownFolder(walk) + ", a sticky folder that other accounts can add to; a run "
                              "as root takes from it only root's own entries, by their exact names";
    if (!exact) return shownUtf8Text(shown) + " matches \"" + shownUtf8Text(spelled) + "\" only ignoring case" + where;
    if (!holdsForRoot(walk.dirOwnership, ownershipOf(info))) {
      return shownUtf8Text(shown) + " belongs to " + shownUtf8Text(userName(info.st_uid)) + where;
    }
  }
  if (S_ISLNK(info.st_mode) && walk.folder == Folder::Changeable) return linkInChangeableFolder(walk, shown);
  return {};
}

// Reads the link `entry` into `target` and puts what it names in front of
// the rest of the walk. Returns a problem, or nothing when the walk can go on.
std::string followLink(Walk& walk, const FileDescriptor& entry, const struct stat& info, const std::string& shown,
                       std::string& target) {
  const uid_t running = isRootWalk(walk) ? 0 : geteuid();
  if (info.st_uid != running && info.st_uid != 0) return linkOwnerProblem(shown, info.st_uid);
  if (++walk.hops > kMaxLinkHops) return systemReason(ELOOP);
  target.assign(kMaxPathBytes + 1, '\0');
  const ssize_t length = readlinkat(entry.get(), "", target.data(), target.size());
  if (length < 0) return systemReason(errno);
  if (static_cast<size_t>(length) > kMaxPathBytes) return systemReason(ENAMETOOLONG);
  target.resize(static_cast<size_t>(length));
  if (target.empty()) return systemReason(ENOENT);
  if (target.front() == '/') {
    const std::string problem = enterRoot(walk);
    if (!problem.empty()) return problem;
  }
  std::vector<Step> names;
  for (size_t start = 0; start < target.size();) {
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

// Ends the walk with `state`.
void finish(Walk& walk, std::variant<Unusable, Missing, Found, Held> state) {
  walk.host.state = std::move(state);
  walk.done = true;
}

// Ends the walk unusable: the names not walked are added as spelled.
void fail(Walk& walk, std::string reason) {
  for (size_t i = walk.components.size() - walk.configuredLeft; i < walk.components.size(); ++i) {
    appendComponent(walk.host.path, walk.components[i]);
  }
  finish(walk, Unusable{std::move(reason)});
}

// With a mapped drive, the drive's folder is the floor: a ".." there names
// the folder itself. False when the step is to be left out.
bool keepStep(Walk& walk, Step& step, bool last) {
  if (step.fromLink || walk.belowDrive < 0) return true;
  if (step.name == "..") {
    if (walk.belowDrive > 0) {
      --walk.belowDrive;
      return true;
    }
    if (!last) return false;
    step.name = kThisDirectory;
  } else if (step.name != kThisDirectory) {
    ++walk.belowDrive;
  }
  return true;
}

// No entry has the name: the last one may be created; any other ends the walk.
void takeMissing(Walk& walk, const Step& step, const std::string& spelled, int error, bool last) {
  const bool configured = !step.fromLink;
  // A number this process holds no descriptor of names nothing to create.
  if (last && isInProc(walk.dir.get()) && isOwnDescriptorDirectory(walk.dir.get())) {
    return fail(walk, shownUtf8Text(configured ? walk.host.path : step.name) + " names no descriptor the program was given");
  }
  if (error == ENOENT && last) {
    return finish(walk, Missing{std::move(walk.dir), step.name, walk.folder == Folder::OpenSticky});
  }
  // A DRIVE line's folder that is not there: the first name missing, as Windows says it.
  if (error == ENOENT && step.fromDrive) {
    return fail(walk, noEntryReason(step.name, folderForMessage(walk.at.empty() ? kThisDirectory : walk.at),
                                    TextOrigin::CommandLine));
  }
  if (error != ENOENT || !configured) return fail(walk, systemReason(error));
  const size_t walked = walk.components.size() - walk.configuredLeft - 1;
  fail(walk, noEntryReason(spelled, folderForMessage(parentOf(walk.host.path)), walk.origin,
                           givenFolder(walk.components, walked)));
}

// A link of /proc: a descriptor of this process stands for itself; no
// other link of /proc names a path that can be walked.
void takeProcLink(Walk& walk, const Step& step, const std::string& shown, bool last) {
  if (!last || !isOwnDescriptorDirectory(walk.dir.get())) {
    return fail(walk, shownUtf8Text(shown) + " is a link of /proc that names no file to follow");
  }
  finish(walk, ownDescriptor(step.name, shown));
}

// The last entry of the path, pinned.
void takeFound(Walk& walk, const Step& step, FileDescriptor entry, const struct stat& info) {
  const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  finish(walk, Found{std::move(walk.dir), step.name, std::move(entry), kindOfMode(info.st_mode), identity,
                     walk.folder == Folder::Changeable, static_cast<std::uint64_t>(info.st_nlink)});
}

// Goes into the directory `entry`, which a root walk then judges.
std::string enterDirectory(Walk& walk, FileDescriptor entry, const struct stat& info, const Step& step) {
  if (!S_ISDIR(info.st_mode)) return systemReason(ENOTDIR);
  walk.dir = std::move(entry);
  if (!step.fromLink) {
    walk.at = walk.host.path;
  } else {
    appendComponent(walk.at, step.name);
  }
  return judgeEntered(walk, info, walk.at);
}

// Takes the next name of the walk.
void takeStep(Walk& walk) {
  Step step = std::move(walk.pending.back());
  walk.pending.pop_back();
  const bool configured = !step.fromLink;
  if (configured) --walk.configuredLeft;
  const bool last = walk.pending.empty();
  if (!keepStep(walk, step, last)) return;
  const std::string spelled = step.name;
  bool exact = true;
  FileDescriptor entry = openEntry(walk.dir.get(), step, exact);
  const int error = errno;
  if (configured) appendComponent(walk.host.path, entry.isOpen() ? step.name : spelled);
  if (!entry.isOpen()) return takeMissing(walk, step, spelled, error, last);
  struct stat info;
  if (fstat(entry.get(), &info) != 0) return fail(walk, systemReason(errno));
  const std::string shown = configured ? walk.host.path : walk.linked.empty() ? step.name : walk.linked;
  if (S_ISLNK(info.st_mode) && isInProc(entry.get()) && !isProcRoot(walk.dir.get())) {
    return takeProcLink(walk, step, shown, last);
  }
  if (std::string refused = judgeEntry(walk, info, exact, shown, spelled); !refused.empty()) {
    return fail(walk, std::move(refused));
  }
  if (S_ISLNK(info.st_mode)) {
    std::string target;
    if (std::string refused = followLink(walk, entry, info, shown, target); !refused.empty()) {
      return fail(walk, std::move(refused));
    }
    if (last) walk.linked = linkedFrom(walk.linked.empty() ? walk.host.path : walk.linked, target);
    return;
  }
  if (last) return takeFound(walk, step, std::move(entry), info);
  if (std::string refused = enterDirectory(walk, std::move(entry), info, step); !refused.empty()) {
    fail(walk, std::move(refused));
  }
}

// The names to walk: the drive's host folder first, as written, by the same
// rules as a link, then the configured ones.
void queueNames(Walk& walk, std::string_view driveRoot) {
  for (auto it = walk.components.rbegin(); it != walk.components.rend(); ++it) walk.pending.push_back({std::string(*it)});
  walk.configuredLeft = walk.components.size();
  std::vector<Step> rootNames;
  for (size_t start = 0; start < driveRoot.size();) {
    const size_t end = std::min(driveRoot.find('/', start), driveRoot.size());
    if (end > start) rootNames.push_back({std::string(driveRoot.substr(start, end - start)), true, true});
    start = end + 1;
  }
  walk.pending.insert(walk.pending.end(), rootNames.rbegin(), rootNames.rend());
  if (!driveRoot.empty()) walk.belowDrive = 0;
}

}  // namespace

HostPath lookUpDosPath(std::string_view dosPath, std::string_view driveRoot, TextOrigin origin,
                       const WalkRules& rules) {
  const std::string_view trimmed = withoutTrailingBlanks(dosPath);
  std::string_view rest = trimmed;
  if (rest.size() >= 2 && isAsciiLetter(rest[0]) && rest[1] == ':') rest.remove_prefix(2);
  // A mapped drive's paths, "C:\BBS" and "C:BBS" alike, start at its host folder.
  const bool fromRoot = driveRoot.empty() ? !rest.empty() && isDosSeparator(rest.front()) : driveRoot.front() == '/';
  HostPath host;
  Walk walk(rules, host);
  walk.components = dosComponents(rest);
  walk.origin = origin;
  if (!driveRoot.empty()) {
    host.path = driveRoot;
  } else if (fromRoot) {
    host.path.push_back('/');
  }
  std::string problem = formProblem(trimmed, walk.components);
  if (problem.empty()) problem = startWalk(walk, fromRoot);
  walk.configuredLeft = walk.components.size();
  if (!problem.empty()) {
    fail(walk, std::move(problem));
    return host;
  }
  queueNames(walk, driveRoot);
  while (!walk.done && !walk.pending.empty()) takeStep(walk);
  host.linkedPath = walk.linked.empty() ? host.path : walk.linked;
  return host;
}

FileDescriptor openFoundEntry(const Found& found, int flags, std::string& reason) {
  FileDescriptor fd(openat(found.directory.get(), found.name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd.isOpen()) {
    reason = systemReason(errno);
    return fd;
  }
  // The entry pinned by the walk was described there: its identity is known.
  struct stat opened;
  if (fstat(fd.get(), &opened) != 0) {
    reason = systemReason(errno);
    return FileDescriptor();
  }
  const FileIdentity identity{static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino)};
  if (identity != found.identity) {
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
