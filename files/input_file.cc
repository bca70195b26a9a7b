#include "files/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <variant>

#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/file_seam.h"

namespace quillory {
namespace {

// "cannot read the user file": a verb with its blank, and the file's role.
std::string doing(std::string_view verb, std::string_view role) { return std::string(verb) + std::string(role); }

// A file found and opened for reading, before its kind is checked.
struct OpenedInput {
  FileDescriptor fd;
  FileKind kind = FileKind::Other;
  FileIdentity identity;
  std::string hostPath;
  bool held = false;  // one of the process's own descriptors, with no directory
};

// What an input may be: a regular file only, or also a pipe that is one of
// the process's own descriptors.
enum class InputKinds { RegularFile, FileOrPipe };

// Throws RunFailure: "cannot open ROLE PATHS: REASON".
[[noreturn]] void failToOpen(std::string_view hostPath, std::string_view dosPath, std::string_view role,
                             std::string_view reason, TextOrigin origin, FailureKind kind = FailureKind::Other) {
  failOnFile(doing("cannot open ", role), hostPath, dosPath, reason, origin, kind);
}

// Refuses an input of `kind` that `allowed` does not take, as "cannot open
// ROLE" for a regular file only and "cannot read ROLE" for one read whole.
void refuseOtherKinds(FileKind kind, bool held, InputKinds allowed, std::string_view hostPath,
                      std::string_view dosPath, std::string_view role, TextOrigin origin) {
  if (kind == FileKind::Regular) return;
  if (allowed == InputKinds::RegularFile) {
    failToOpen(hostPath, dosPath, role, kindReason(kind) + "; it must be a regular file", origin);
  }
  if (kind != FileKind::Fifo) {
    failOnFile(doing("cannot read ", role), hostPath, dosPath, kindReason(kind) + "; it must be a regular file or a pipe",
               origin);
  }
  if (!held && !kNamedPipesAreRead) {
    failOnFile(doing("cannot read ", role), hostPath, dosPath,
               kindReason(kind) + "; it must be a regular file, or a pipe given as one of the program's own descriptors",
               origin);
  }
}

// Opens what the walk of a path found for reading: a found entry only once
// its kind (known unopened) is one `allowed` takes, so that a FIFO planted
// by its name never wakes a writer waiting on it; one of the process's own
// descriptors as it is, its kind checked once it is described.
OpenedInput openWalked(HostPath host, std::string_view dosPath, std::string_view role, InputKinds allowed,
                       TextOrigin origin) {
  OpenedInput opened;
  opened.hostPath = host.path;
  if (const Unusable* unusable = std::get_if<Unusable>(&host.state)) {
    failToOpen(host.path, dosPath, role, unusable->reason, origin, unusable->kind);
  }
  if (const Missing* missing = std::get_if<Missing>(&host.state)) {
    failToOpen(host.path, dosPath, role, noEntryReason(host, *missing, dosPath, origin), origin, FailureKind::NoEntry);
  }
  if (Held* held = std::get_if<Held>(&host.state)) {
    opened.held = true;
    opened.fd = std::move(held->fd);
  } else {
    const Found& found = std::get<Found>(host.state);
    refuseOtherKinds(found.kind, false, allowed, host.path, dosPath, role, origin);
    std::string reason;
    opened.fd = openFoundForReading(host, found, reason);
    const bool refused = errno == EACCES || errno == EPERM;
    // A file that a root run, acting for an account, cannot read as it: say how to give it the file.
    if (!opened.fd.isOpen()) {
      if (refused) reason += giveToActingAccount(host.linkedPath, found.owner, ownerOfFolder(found));
      failToOpen(host.path, dosPath, role, reason, origin);
    }
  }
  if (!describeHandle(opened.fd.get(), opened.kind, opened.identity)) {
    failToOpen(host.path, dosPath, role, lastErrorReason(), origin);
  }
  refuseOtherKinds(opened.kind, opened.held, allowed, host.path, dosPath, role, origin);
  return opened;
}

// The walk of `path`: pinned by a root run already, or made now as the
// account the run is.
HostPath walkOf(BoardPath& path) {
  if (path.pinned) return std::move(*path.pinned);
  return lookUpDosPath(path.dosPath, path.driveRoot, path.origin);
}

// Reads to the end, never more than `maxBytes` and one byte.
FileContents readToTheEnd(OpenedInput& opened, std::string_view dosPath, std::string_view role, size_t maxBytes,
                          TextOrigin origin) {
  FileContents contents;
  contents.identity = opened.identity;
  char buffer[16 * 1024];
  while (contents.bytes.size() <= maxBytes) {
    const size_t wanted = std::min(sizeof buffer, maxBytes + 1 - contents.bytes.size());
    const std::int64_t n = readSome(opened.fd.get(), buffer, wanted);
    if (n < 0) failOnFile(doing("cannot read ", role), opened.hostPath, dosPath, lastErrorReason(), origin);
    if (n == 0) break;
    contents.bytes.append(buffer, static_cast<size_t>(n));
  }
  if (contents.bytes.size() > maxBytes) {
    failOnFile(doing("cannot read ", role), opened.hostPath, dosPath,
               "holds more than " + std::to_string(maxBytes) + " bytes", origin);
  }
  if (!opened.fd.reset()) failOnFile(doing("cannot close ", role), opened.hostPath, dosPath, lastErrorReason(), origin);
  contents.hostPath = std::move(opened.hostPath);
  contents.pathOrigin = origin;
  return contents;
}

}  // namespace

InputFile openForReading(BoardPath path, std::string_view role) {
  OpenedInput opened = openWalked(walkOf(path), path.dosPath, role, InputKinds::RegularFile, path.origin);
  InputFile file;
  file.fd = std::move(opened.fd);
  file.identity = opened.identity;
  file.role = role;
  file.dosPath = path.dosPath;
  file.hostPath = std::move(opened.hostPath);
  return file;
}

std::int64_t fileLength(const InputFile& file) {
  const std::int64_t length = sizeOfFile(file.fd.get());
  if (length < 0) failOnFile(doing("cannot read ", file.role), file.hostPath, file.dosPath, lastErrorReason());
  return length;
}

void readAt(const InputFile& file, std::int64_t offset, std::span<char> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    const std::int64_t n = readSomeAt(file.fd.get(), out.data() + filled, out.size() - filled,
                                      offset + static_cast<std::int64_t>(filled));
    if (n < 0) failOnFile(doing("cannot read ", file.role), file.hostPath, file.dosPath, lastErrorReason());
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  std::memset(out.data() + filled, 0, out.size() - filled);
}

namespace {

// What is known at a time of the file's cached pages: a few MiB a window, so
// that a 32-bit host or a huge sparse file never maps much of it, looked at
// a few windows ahead of the reads, beyond where the kernel's readahead
// (8 MiB on some disks, twice that for a file read in order) has reached.
// A window's pages go once the pass has left it, so that the window read
// and the readahead past it, at most 32 MiB of the file, are ever cached
// for it (windows of 16 MiB would leave 40 MiB cached at times).
constexpr std::int64_t kCacheWindowBytes = 8 * 1024 * 1024;
constexpr std::int64_t kWindowsAhead = 4;

// Drops the pages of [from, to) that were not cached before the pass, in
// runs of neighbours; a page partly outside is kept.
void dropWhatWasNotCached(const InputFile& file, const ReadOnce::Window& window, std::int64_t from, std::int64_t to) {
  const auto page = static_cast<std::int64_t>(cachePageSize());
  const std::vector<std::uint8_t>& cached = window.wasCached;
  const auto indexOf = [&](std::int64_t at) {
    return std::min(cached.size(), static_cast<size_t>((at - window.start) / page));
  };
  auto it = cached.begin() + static_cast<std::ptrdiff_t>(indexOf((from + page - 1) / page * page));
  const auto end = cached.begin() + static_cast<std::ptrdiff_t>(indexOf(to / page * page));
  while ((it = std::find(it, end, 0)) != end) {
    const auto runEnd = std::find(it, end, 1);
    const std::int64_t start = window.start + (it - cached.begin()) * page;
    dropCachedPages(file.fd.get(), start, (runEnd - it) * page);
    it = runEnd;
  }
}

// Drops what the pass read of the window it is leaving.
void leaveWindow(const InputFile& file, ReadOnce& pass) {
  if (pass.windows.empty() || pass.readTo <= pass.readFrom) return;
  const ReadOnce::Window& window = pass.windows.front();
  if (!window.wasCached.empty()) dropWhatWasNotCached(file, window, pass.readFrom, pass.readTo);
  pass.readFrom = pass.readTo = 0;
}

// Looks at the windows from the one at `offset` to a few past it, and
// forgets those behind it.
void lookAhead(const InputFile& file, ReadOnce& pass, std::int64_t window) {
  std::erase_if(pass.windows, [&](const ReadOnce::Window& w) { return w.start < window; });
  // After a hole that was skipped, the windows before the read are not looked at.
  pass.nextWindow = std::max(pass.nextWindow, window);
  // The pass's own end, when it has one, saves a look at the file's.
  const std::int64_t length = pass.end > 0 ? pass.end : fileLength(file);
  while (pass.nextWindow <= window + kWindowsAhead * kCacheWindowBytes && pass.nextWindow < length) {
    const std::int64_t size = std::min(kCacheWindowBytes, length - pass.nextWindow);
    pass.windows.push_back({pass.nextWindow, cachedPages(file.fd.get(), pass.nextWindow, size)});
    pass.nextWindow += kCacheWindowBytes;
  }
}

}  // namespace

namespace {

// Leaves the window before `offset`'s, if any, and looks ahead from it.
std::int64_t enterWindow(const InputFile& file, ReadOnce& pass, std::int64_t offset) {
  if (!pass.started) adviseSequentialRead(file.fd.get());
  pass.started = true;
  const std::int64_t window = offset / kCacheWindowBytes * kCacheWindowBytes;
  if (pass.windows.empty() || pass.windows.front().start != window) {
    leaveWindow(file, pass);
    lookAhead(file, pass, window);
  }
  return window;
}

void noteRead(ReadOnce& pass, std::int64_t window, std::int64_t offset, size_t size) {
  const std::int64_t end = std::min(offset + static_cast<std::int64_t>(size), window + kCacheWindowBytes);
  if (pass.readTo <= pass.readFrom) pass.readFrom = offset;
  pass.readTo = end;
}

ReadOnce::Seeing seeingAsAsked() {
  const char* asked = std::getenv("QUILLORY_READ_PASS");
  const std::string_view how = asked == nullptr ? "" : asked;
  if (how == "pread") return ReadOnce::Seeing::Read;
  if (how == "mapped") return ReadOnce::Seeing::Mapped;
  return ReadOnce::Seeing::Measured;
}

bool wholeWindowCached(const ReadOnce& pass) {
  const std::vector<std::uint8_t>& cached = pass.windows.front().wasCached;
  return !cached.empty() && std::find(cached.begin(), cached.end(), 0) == cached.end();
}

void dropView(ReadOnce& pass) {
  watchView(nullptr);
  pass.view = MappedView();
}

// Whether the page faults since the view was made are more than `most`:
// the cache holds its bytes in small blocks (a 2 MiB block is mapped at one
// fault; 4 KiB pages are mapped 16 to a fault, sixteen faults a MiB).
bool moreFaultsThan(const ReadOnce& pass, std::int64_t most) {
  const std::int64_t faults = pageFaultsSoFar();
  return faults < 0 || faults - pass.faultsAtView > most;
}
constexpr std::int64_t kMiB = 1024 * 1024;

// A view whose faults showed small blocks is dropped, and the next few
// windows are read without a try: a file cached in small blocks throughout
// costs a try every 16 windows, not one each.
void readInstead(ReadOnce& pass) {
  dropView(pass);
  pass.readWindowsLeft = pass.readWindowsAfterNext;
  pass.readWindowsAfterNext = std::clamp(2 * pass.readWindowsAfterNext, 1, 16);
}

// Maps the window when the cache holds it whole, and, unless mapping is
// forced, keeps it only when two looks into its first 2 MiB, 256 KiB apart,
// take one fault between them: a block of 2 MiB, not pages of 4 KiB.
void chooseHowToSee(const InputFile& file, ReadOnce& pass, std::int64_t window) {
  dropView(pass);
  pass.viewWindow = window;
  if (pass.seeing == ReadOnce::Seeing::Read || pass.end <= window || !wholeWindowCached(pass)) return;
  if (pass.seeing == ReadOnce::Seeing::Measured && pass.readWindowsLeft > 0) {
    --pass.readWindowsLeft;
    return;
  }
  const auto length = static_cast<size_t>(std::min(kCacheWindowBytes, pass.end - window));
  pass.faultsAtView = pageFaultsSoFar();
  pass.view = mapForReading(file.fd.get(), window, length);
  if (pass.view.bytes == nullptr) return;
  if (!pass.watch) pass.watch.emplace();
  watchView(&pass.view);
  if (pass.seeing == ReadOnce::Seeing::Mapped) return;
  constexpr size_t kLookApart = 256 * 1024;
  const volatile char* bytes = pass.view.bytes;
  static_cast<void>(bytes[0]);
  if (length > kLookApart) static_cast<void>(bytes[kLookApart]);
  if (moreFaultsThan(pass, 1)) {
    readInstead(pass);
  } else {
    pass.readWindowsAfterNext = 0;
  }
}

}  // namespace

void readOnceAt(const InputFile& file, ReadOnce& pass, std::int64_t offset, std::span<char> out) {
  const std::int64_t window = enterWindow(file, pass, offset);
  readAt(file, offset, out);
  noteRead(pass, window, offset, out.size());
}

std::span<const char> viewOnceAt(const InputFile& file, ReadOnce& pass, std::int64_t offset, std::span<char> buffer) {
  if (pass.seeing == ReadOnce::Seeing::Unknown) pass.seeing = seeingAsAsked();
  const std::int64_t window = enterWindow(file, pass, offset);
  if (pass.viewWindow != window) chooseHowToSee(file, pass, window);
  const std::int64_t seen = offset - window;
  // A mapped window is looked at again each MiB: the cache may hold its
  // first MiBs in large blocks and the rest in small ones.
  if (pass.view.bytes != nullptr && pass.seeing == ReadOnce::Seeing::Measured && seen > 0 && seen % kMiB == 0 &&
      moreFaultsThan(pass, 2 + 2 * (seen / kMiB))) {
    readInstead(pass);
  }
  if (pass.view.bytes != nullptr && seen + static_cast<std::int64_t>(buffer.size()) <= static_cast<std::int64_t>(pass.view.length)) {
    noteRead(pass, window, offset, buffer.size());
    return {pass.view.bytes + seen, buffer.size()};
  }
  readAt(file, offset, buffer);
  noteRead(pass, window, offset, buffer.size());
  return buffer;
}

void endOfView(const InputFile& file, ReadOnce& pass, std::int64_t offset, std::span<char> buffer) {
  if (!takeBusError()) return;
  pass.seeing = ReadOnce::Seeing::Read;
  dropView(pass);
  readAt(file, offset, buffer);
}

void endReadOnce(const InputFile& file, ReadOnce& pass) {
  leaveWindow(file, pass);
  dropView(pass);
  pass.watch.reset();
}

Hole nextHole(const InputFile& file, std::int64_t offset, std::int64_t length) {
  Hole hole;
  if (!findHole(file.fd.get(), offset, length, hole.start, hole.end)) return {length, length};
  return hole;
}

void closeFile(InputFile& file) {
  if (!file.fd.reset()) failOnFile(doing("cannot close ", file.role), file.hostPath, file.dosPath, lastErrorReason());
}

FileContents readWholeFile(BoardPath path, std::string_view role, size_t maxBytes) {
  OpenedInput opened = openWalked(walkOf(path), path.dosPath, role, InputKinds::FileOrPipe, path.origin);
  return readToTheEnd(opened, path.dosPath, role, maxBytes, path.origin);
}

FileContents readStandardInput(std::string_view role, size_t maxBytes) {
  OpenedInput opened;
  opened.hostPath = kStandardStreamName;
  opened.fd = copyOfStandardInput();
  opened.held = true;
  if (!opened.fd.isOpen() || !describeHandle(opened.fd.get(), opened.kind, opened.identity)) {
    failOnFile(doing("cannot read ", role), kStandardStreamName, kStandardStreamName, lastErrorReason());
  }
  if (opened.kind == FileKind::Directory) {
    failOnFile(doing("cannot read ", role), kStandardStreamName, kStandardStreamName, kindReason(opened.kind));
  }
  return readToTheEnd(opened, kStandardStreamName, role, maxBytes, TextOrigin::CommandLine);
}

}  // namespace quillory
