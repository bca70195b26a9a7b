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

namespace quillory {
namespace {

// As the kernel's own limit: a longer chain of links is a loop.
constexpr int kMaxLinkHops = 40;
// /proc's own directory, where /proc/self is the one link walked through.
constexpr ino_t kProcRootInode = 1;
constexpr char kParentDirectory[] = "..";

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

bool isRootOwned(int dir, const std::string& name) {
  struct stat info;
  return fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid == 0;
}

// The entry of `dir` equal to `name` ignoring ASCII case, the first in byte
// order, or with `rootsFirst` the first of root's (then the first of any);
// nothing when there is none, `error` set when the directory could not be read.
std::optional<std::string> entryIgnoringCase(int dir, std::string_view name, bool rootsFirst, int& error) {
  std::vector<std::string> matches;
  const bool read = forEachName(dir, [&](std::string_view candidate) {
    if (equalIgnoringAsciiCase(candidate, name)) matches.emplace_back(candidate);
    return true;
  });
  if (!read) {
    error = errno;
    return std::nullopt;
  }
  if (matches.empty()) return std::nullopt;
  std::sort(matches.begin(), matches.end());
  if (rootsFirst) {
    for (const std::string& match : matches) {
      if (isRootOwned(dir, match)) return match;
    }
  }
  return matches.front();
}

// The entry that `step` names in `dir`, opened for lookups only and never
// followed; `name` becomes the entry's own name, and `exact` says whether
// it is spelled so. Not open when there is none (errno ENOENT) or it cannot
// be opened. In a sticky folder that others may add to, root's own entry
// matching ignoring case is taken before any other.
FileDescriptor openEntry(int dir, Step& step, bool inOpenSticky, bool& exact) {
  exact = true;
  FileDescriptor entry(openat(dir, step.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (entry.isOpen() || errno != ENOENT || step.fromLink || step.name == kThisDirectory || step.name == "..") return entry;
  int error = 0;
  const std::optional<std::string> match = entryIgnoringCase(dir, step.name, inOpenSticky, error);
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

// The walk's state: where it is, what is left, and what a message shows.
struct Walk {
  Walk(const WalkRules& rules, HostPath& host) : rules(rules), host(host) {}
  const WalkRules& rules;
  HostPath& host;
  std::vector<std::string_view> components;  // of the configured path
  FileDescriptor dir;
  // A root walk's judgement of `dir`: whether it is a sticky folder of
  // root's that others may add to, and who else can change it.
  bool inOpenSticky = false;
  std::vector<std::uint32_t> folderAccounts;
  bool folderOpen = false;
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

// The folder the walk is in, as a message names it.
std::string shownFolder(const Walk& walk) { return folderForMessage(walk.at.empty() ? kThisDirectory : walk.at); }

// An entry `name` of the folder the walk is in, as a judgement names it: absolute.
std::string shownEntry(const Walk& walk, std::string_view name) {
  std::string folder = shownFolder(walk);
  if (name != kThisDirectory) appendComponent(folder, name);
  return folder;
}

// A step's access list, where its mode shows that others besides its
// owner may write it and the judgement turns on who: read only then.
std::string accessListOf(int fd, StepKind kind, const FileOwnership& ownership) {
  constexpr std::uint32_t kGroupWrite = 020;
  const bool rights = kind == StepKind::Folder || kind == StepKind::Configuration;
  if (!rights || (ownership.mode & kGroupWrite) == 0 || isOpenStickyFolder(ownership)) return {};
  return accessListBytes(fd);
}

// Judges a step a root walk has just pinned (path_trust.h), and keeps the
// judgement; returns it, or nothing when no other account can change it.
// `shown` names the step, asked only of a step that is judged another's.
template <typename Shown>
const JudgedStep* judge(Walk& walk, int fd, const struct stat& info, StepKind kind, Shown shown, bool exact,
                        bool inOpenSticky) {
  StepSeen seen;
  seen.kind = kind;
  seen.ownership = ownershipOf(info);
  seen.hardLinks = static_cast<std::uint64_t>(info.st_nlink);
  seen.inOpenSticky = inOpenSticky;
  seen.exact = exact;
  seen.folderAccounts = walk.folderAccounts;
  seen.folderOpen = walk.folderOpen;
  seen.accessList = accessListOf(fd, kind, seen.ownership);
  std::optional<JudgedStep> judged = judgeStep(seen);
  if (!judged) return nullptr;
  judged->seen.shown = shown();
  judged->seen.folder = shownFolder(walk);
  walk.host.judged.push_back(std::move(*judged));
  return &walk.host.judged.back();
}

// The folder the walk has entered, as a root walk judged it: what its
// entries and its links are taken with.
void noteFolder(Walk& walk, const struct stat& info, const JudgedStep* judged) {
  walk.inOpenSticky = isOpenStickyFolder(ownershipOf(info));
  walk.folderAccounts = judged ? judged->accounts : std::vector<std::uint32_t>();
  walk.folderOpen = judged && (judged->everyone || judged->concern == Concern::Shared);
}

// Ends the walk at a step it cannot judge: it fails, never passes.
std::string unjudged(Walk& walk, std::string reason) {
  walk.host.unjudged = true;
  return reason;
}

// Starts the walk (again) at the root directory, which it then depends on.
std::string enterRoot(Walk& walk) {
  walk.dir = FileDescriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  walk.at.assign(1, '/');  // not = "/": GCC 12 warns falsely (-Wrestrict)
  if (!walk.rules.judging) return walk.dir.isOpen() ? std::string() : systemReason(errno);
  struct stat info;
  if (!walk.dir.isOpen() || fstat(walk.dir.get(), &info) != 0) return unjudged(walk, systemReason(errno));
  walk.inOpenSticky = false;
  noteFolder(walk, info, judge(walk, walk.dir.get(), info, StepKind::Folder, [] { return std::string("/"); }, true, false));
  return {};
}

// The current directory's ancestor `depth` folders up, of `levels` below
// the root, for a message: from getcwd() where it agrees.
std::string ancestorName(size_t depth, size_t levels) {
  const std::optional<std::string> cwd = currentDirectoryName();
  const size_t names = !cwd || *cwd == "/" ? 0 : static_cast<size_t>(std::count(cwd->begin(), cwd->end(), '/'));
  if (cwd && (names == levels || levels == SIZE_MAX)) {
    std::string name = *cwd;
    for (size_t i = 0; i < depth; ++i) name = parentOf(name);
    return name;
  }
  if (depth == 0) return kThisDirectory;
  std::string name = kParentDirectory;
  for (size_t i = 1; i < depth; ++i) name += std::string("/") + kParentDirectory;
  return name;
}

// Why the folders above the current directory cannot be judged: the one
// `depth` folders up cannot be reached or described.
std::string unreachableAncestor(size_t depth, int error) {
  return "a run as root judges every folder from the current directory up to /, and the one above " +
         shownUtf8Text(ancestorName(depth, SIZE_MAX)) + " cannot be reached: " + systemReason(error);
}

// A root walk from the current directory depends on it and on every folder
// above it, each reached through ".."; one that cannot be reached or
// described refuses the walk. Each is judged, from the root down.
std::string judgeCurrentDirectory(Walk& walk) {
  struct Folder {
    FileDescriptor fd;
    struct stat info;
  };
  std::vector<Folder> chain(1);  // the current directory first, then each one above it
  chain[0].fd = FileDescriptor(openat(walk.dir.get(), kThisDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!chain[0].fd.isOpen() || fstat(chain[0].fd.get(), &chain[0].info) != 0) {
    return unjudged(walk, shownUtf8Text(ancestorName(0, SIZE_MAX)) + ", the current directory, cannot be described: " +
                              systemReason(errno));
  }
  for (;;) {
    Folder parent;
    parent.fd = FileDescriptor(openat(chain.back().fd.get(), kParentDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.fd.isOpen() || fstat(parent.fd.get(), &parent.info) != 0) {
      return unjudged(walk, unreachableAncestor(chain.size() - 1, errno));
    }
    if (isSameFile(parent.info, chain.back().info)) break;
    chain.push_back(std::move(parent));
  }
  walk.at.clear();
  const size_t levels = chain.size() - 1;
  for (size_t depth = chain.size(); depth-- > 0;) {
    const Folder& folder = chain[depth];
    const bool inOpenSticky = walk.inOpenSticky;
    noteFolder(walk, folder.info,
               judge(walk, folder.fd.get(), folder.info, StepKind::Folder, [&] { return ancestorName(depth, levels); },
                     true, inOpenSticky));
  }
  return {};
}

// Starts the walk at the root directory or at the current one.
std::string startWalk(Walk& walk, bool fromRoot) {
  if (fromRoot) return enterRoot(walk);
  walk.dir = FileDescriptor(open(kThisDirectory, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!walk.dir.isOpen()) {
    const int error = errno;
    const std::string reason = "the current directory, " + shownUtf8Text(ancestorName(0, SIZE_MAX)) +
                               ", cannot be opened: " + systemReason(error);
    return walk.rules.judging ? unjudged(walk, reason) : reason;
  }
  return walk.rules.judging ? judgeCurrentDirectory(walk) : std::string();
}

// Whose links a walk follows: every one for root, which judges them; else
// root's and the walking account's, whatever the folder.
bool followsLinkOf(const Walk& walk, uid_t owner) {
  if (walk.rules.judging || owner == 0) return true;
  return owner == walk.rules.actingUser.value_or(static_cast<std::uint32_t>(geteuid()));
}

std::string linkOwnerProblem(const std::string& shown, uid_t owner) {
  return shownUtf8Text(shown) + " is a link owned by uid " + std::to_string(owner) +
         "; only links of root or of the running user are followed";
}

// Reads the link `entry` into `target` and puts what it names in front of
// the rest of the walk. Returns a problem, or nothing when the walk can go on.
std::string followLink(Walk& walk, const FileDescriptor& entry, const struct stat& info, const std::string& shown,
                       std::string& target) {
  if (!followsLinkOf(walk, info.st_uid)) return linkOwnerProblem(shown, info.st_uid);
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

// Ends the walk with `state`.
void finish(Walk& walk, std::variant<Unusable, Missing, Found, Held> state) {
  walk.host.state = std::move(state);
  walk.done = true;
}

// Ends the walk unusable: the names not walked are added as spelled.
void fail(Walk& walk, std::string reason, FailureKind kind = FailureKind::Other) {
  for (size_t i = walk.components.size() - walk.configuredLeft; i < walk.components.size(); ++i) {
    appendComponent(walk.host.path, walk.components[i]);
  }
  finish(walk, Unusable{std::move(reason), kind});
}

// A copy of the descriptor that /proc/self/fd/N stands for, when it is one
// the program was given; never one of the walk's own. A root walk judges
// a configuration given so as its owner's.
void takeOwnDescriptor(Walk& walk, std::string_view name, const std::string& shown) {
  const std::optional<int> number = descriptorNumber(name);
  if (!number || !wasGiven(*number)) return fail(walk, shownUtf8Text(shown) + " names no descriptor the program was given");
  FileDescriptor copy(fcntl(*number, F_DUPFD_CLOEXEC, 0));
  if (!copy.isOpen()) return fail(walk, systemReason(errno));
  if (walk.rules.judging && walk.rules.last == StepKind::Configuration) {
    struct stat info;
    if (fstat(copy.get(), &info) != 0) return fail(walk, unjudged(walk, systemReason(errno)));
    judge(walk, copy.get(), info, StepKind::Configuration, [&] { return shown; }, true, false);
  }
  finish(walk, Held{std::move(copy)});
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

// No entry has the name: the last one may be created (in a sticky folder
// that others may add to, only while it is free); any other ends the walk.
void takeMissing(Walk& walk, const Step& step, const std::string& spelled, int error, bool last) {
  const bool configured = !step.fromLink;
  // A number this process holds no descriptor of names nothing to create.
  if (last && isInProc(walk.dir.get()) && isOwnDescriptorDirectory(walk.dir.get())) {
    return fail(walk, shownUtf8Text(configured ? walk.host.path : step.name) + " names no descriptor the program was given");
  }
  if (error == ENOENT && last) return finish(walk, Missing{std::move(walk.dir), step.name, walk.inOpenSticky});
  // A DRIVE line's folder that is not there: the first name missing, as Windows says it.
  if (error == ENOENT && step.fromDrive) {
    return fail(walk, noEntryReason(step.name, shownFolder(walk), TextOrigin::CommandLine), FailureKind::NoEntry);
  }
  if (error != ENOENT || !configured) return fail(walk, systemReason(error));
  const size_t walked = walk.components.size() - walk.configuredLeft - 1;
  fail(walk,
       noEntryReason(spelled, folderForMessage(parentOf(walk.host.path)), walk.origin,
                     givenFolder(walk.components, walked)),
       FailureKind::NoEntry);
}

// A link of /proc: a descriptor of this process stands for itself; no
// other link of /proc names a path that can be walked.
void takeProcLink(Walk& walk, const Step& step, const std::string& shown, bool last) {
  if (!last || !isOwnDescriptorDirectory(walk.dir.get())) {
    return fail(walk, shownUtf8Text(shown) + " is a link of /proc that names no file to follow");
  }
  takeOwnDescriptor(walk, step.name, shown);
}

// The last entry of the path, pinned.
void takeFound(Walk& walk, const Step& step, FileDescriptor entry, const struct stat& info) {
  const FileIdentity identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  finish(walk, Found{std::move(walk.dir), step.name, std::move(entry), kindOfMode(info.st_mode), identity,
                     static_cast<std::uint32_t>(info.st_uid)});
}

// Goes into the directory `entry`.
std::string enterDirectory(Walk& walk, FileDescriptor entry, const struct stat& info, const Step& step,
                           const JudgedStep* judged) {
  if (!S_ISDIR(info.st_mode)) return systemReason(ENOTDIR);
  walk.dir = std::move(entry);
  if (!step.fromLink) {
    walk.at = walk.host.path;
  } else {
    appendComponent(walk.at, step.name);
  }
  if (walk.rules.judging) noteFolder(walk, info, judged);
  return {};
}

// What a root walk judges a step it has pinned as.
StepKind kindOfStep(const Walk& walk, const struct stat& info, bool last) {
  if (S_ISLNK(info.st_mode)) return StepKind::Link;
  return last ? walk.rules.last : StepKind::Folder;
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
  FileDescriptor entry = openEntry(walk.dir.get(), step, walk.rules.judging && walk.inOpenSticky, exact);
  const int error = errno;
  if (configured) appendComponent(walk.host.path, entry.isOpen() ? step.name : spelled);
  if (!entry.isOpen()) return takeMissing(walk, step, spelled, error, last);
  struct stat info;
  if (fstat(entry.get(), &info) != 0) {
    const std::string reason = systemReason(errno);
    return fail(walk, walk.rules.judging ? unjudged(walk, reason) : reason);
  }
  const std::string shown = configured ? walk.host.path : walk.linked.empty() ? step.name : walk.linked;
  if (S_ISLNK(info.st_mode) && isInProc(entry.get()) && !isProcRoot(walk.dir.get())) {
    return takeProcLink(walk, step, shown, last);
  }
  const JudgedStep* judged = nullptr;
  if (walk.rules.judging) {
    judged = judge(walk, entry.get(), info, kindOfStep(walk, info, last), [&] { return shownEntry(walk, step.name); },
                   exact, walk.inOpenSticky);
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
  if (std::string refused = enterDirectory(walk, std::move(entry), info, step, judged); !refused.empty()) {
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
  const std::string_view rest = withoutDrivePrefix(trimmed);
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
  const std::string_view rest = withoutDrivePrefix(withoutTrailingBlanks(dosPath));
  const std::vector<std::string_view> components = dosComponents(rest);
  return noEntryReason(missing.name, folderForMessage(parentOf(path.path)), origin,
                       givenFolder(components, components.empty() ? 0 : components.size() - 1));
}

}  // namespace quillory
