#include "files/output_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <utility>
#include <variant>

#include "base/ascii.h"
#include "base/shown_text.h"
#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/file_seam.h"

namespace quillory {

std::string systemdEscapedPath(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "-";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string escaped;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '/') {
      if (escaped.empty() || escaped.back() != '-' || path[i - 1] != '/') escaped.push_back('-');
      continue;
    }
    const bool plain = isAsciiLetter(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == ':' ||
                       c == '_' || (c == '.' && i > 0);
    if (plain) {
      escaped.push_back(static_cast<char>(c));
    } else {
      escaped += std::string("\\x") + kDigits[c >> 4] + kDigits[c & 15];
    }
  }
  return escaped;
}

namespace {

// The unit this run is: under systemd, whose service starts it in the
// board's directory, the instance that directory names.
std::string unitOfThisRun() {
  const std::string here = currentDirectoryPath();
  if (here.empty()) return "quillory@BOARD.service";
  return "quillory@" + systemdEscapedPath(here) + ".service";
}

}  // namespace

void failToWrite(const OutputFile& file, std::string_view reason) {
  // Under a systemd unit (which sets INVOCATION_ID) a read-only file system
  // is most likely the sandbox's: say how to let the unit write there.
  if (reason == systemReason(EROFS) && std::getenv("INVOCATION_ID") != nullptr) {
    failOnFile("cannot write " + file.role, file.hostPath, file.dosPath,
               std::string(reason) + "; the unit may write only where ReadWritePaths= allows: add the directory of " +
                   file.role + " in a drop-in (systemctl edit " + unitOfThisRun() +
                   ": [Service], then ReadWritePaths=)",
               file.pathOrigin);
  }
  failOnFile("cannot write " + file.role, file.hostPath, file.dosPath, reason, file.pathOrigin);
}

namespace {

// The output that `host` names, before anything is opened: refused when its
// path ends in a separator or cannot be used.
OutputFile outputAt(const HostPath& host, std::string_view dosPath, std::string_view role, TextOrigin origin) {
  OutputFile file;
  file.role = role;
  file.dosPath = dosPath;
  file.pathOrigin = origin;
  file.hostPath = host.path;
  if (endsInSeparator(dosPath)) failToWrite(file, "the path ends in a separator; it must name a file");
  if (const Unusable* unusable = std::get_if<Unusable>(&host.state)) failToWrite(file, unusable->reason);
  file.hostPath = host.linkedPath;
  return file;
}

// Why an existing file of `kind` cannot be written; empty when it can.
std::string kindRefusal(FileKind kind, std::string_view role) {
  if (kind == FileKind::Regular || kind == FileKind::Fifo || kind == FileKind::CharacterDevice) return {};
  if (kind == FileKind::Directory) return kindReason(kind);
  return kindReason(kind) + "; " + std::string(role) + " must be a regular file, a FIFO or a character device";
}

// Readies `fd`, of `kind`, for writing directly, with deadlines where it
// may stall: anything a path names but a regular file, and a descriptor
// the program was handed but a terminal.
void writeDirectly(OutputFile& file, FileDescriptor fd, FileKind kind, bool namedByPath) {
  file.fd = std::move(fd);
  file.kind = kind;
  file.bounded = writesMayStall(file.fd.get(), kind, namedByPath);
}

// Takes a descriptor the process holds as the output, written directly.
OutputFile writeDirectlyTo(FileDescriptor fd, OutputFile file, std::span<const ProtectedFile> protectedFiles) {
  FileKind kind = FileKind::Other;
  FileIdentity identity;
  if (!fd.isOpen() || !describeHandle(fd.get(), kind, identity)) failToWrite(file, lastErrorReason());
  checkNotProtected(file, identity, protectedFiles);
  // A descriptor may also be a socket (systemd's journal gives one).
  if (kind != FileKind::Socket && kind != FileKind::Other) {
    const std::string refusal = kindRefusal(kind, file.role);
    if (!refusal.empty()) failToWrite(file, refusal);
  }
  writeDirectly(file, std::move(fd), kind, /*namedByPath=*/false);
  return file;
}

}  // namespace

void checkNotProtected(const OutputFile& file, const FileIdentity& identity,
                       std::span<const ProtectedFile> protectedFiles) {
  // A pipe, console or device has no identity (Windows gives them all the
  // same empty one): it is none of the files a run reads.
  if (identity == FileIdentity{}) return;
  for (const ProtectedFile& other : protectedFiles) {
    if (other.identity == identity) failToWrite(file, "refusing to write " + file.role + " over " + other.name);
  }
}

// The one policy for every output, over the four things its path can be:
// unusable is refused; one of the process's own descriptors is written as it
// is; a found file is checked (never one of `protectedFiles`, of a kind that
// may be written, writable by this user) and a device or FIFO among them
// written directly; a regular file or a missing name is replaced whole.
OutputFile openForWriting(BoardPath path, std::string_view role, std::span<const ProtectedFile> protectedFiles) {
  HostPath host =
      path.pinned ? std::move(*path.pinned) : lookUpDosPath(path.dosPath, path.driveRoot, path.origin);
  OutputFile file = outputAt(host, path.dosPath, role, path.origin);
  if (Held* held = std::get_if<Held>(&host.state)) return writeDirectlyTo(std::move(held->fd), std::move(file), protectedFiles);
  const Found* found = std::get_if<Found>(&host.state);
  if (found) {
    checkNotProtected(file, found->identity, protectedFiles);
    const std::string refusal = kindRefusal(found->kind, role);
    if (!refusal.empty()) failToWrite(file, refusal);
    if (found->kind != FileKind::Regular) {
      writeDirectly(file, openDevice(file, host, *found), found->kind, /*namedByPath=*/true);
      return file;
    }
    checkWritable(file, host, *found);
  }
  beginReplacement(file, host);
  if (found) keepAttributes(file, *found);
  return file;
}

WriteTried tryForWriting(BoardPath path, std::string_view role, std::span<const ProtectedFile> protectedFiles) {
  HostPath host =
      path.pinned ? std::move(*path.pinned) : lookUpDosPath(path.dosPath, path.driveRoot, path.origin);
  OutputFile file = outputAt(host, path.dosPath, role, path.origin);
  if (Held* held = std::get_if<Held>(&host.state)) {
    const OutputFile direct = writeDirectlyTo(std::move(held->fd), std::move(file), protectedFiles);
    return {direct.hostPath, direct.kind};
  }
  if (const Found* found = std::get_if<Found>(&host.state)) {
    checkNotProtected(file, found->identity, protectedFiles);
    const std::string refusal = kindRefusal(found->kind, role);
    if (!refusal.empty()) failToWrite(file, refusal);
    if (found->kind != FileKind::Regular) return {absoluteHostPath(file.hostPath), found->kind};
    checkWritable(file, host, *found);
  }
  checkFolderWritable(file, host);
  return {absoluteHostPath(file.hostPath), FileKind::Regular};
}

OutputFile openStandardOutput(std::string_view role, std::span<const ProtectedFile> protectedFiles) {
  OutputFile file;
  file.role = role;
  // Built a byte at a time: GCC 12 warns falsely (-Wrestrict) on assigning it whole.
  file.dosPath.push_back(kStandardStreamName.front());
  file.hostPath = file.dosPath;
  return writeDirectlyTo(copyOfStandardOutput(), std::move(file), protectedFiles);
}

namespace {

int stallSeconds() {
  const char* shorter = std::getenv("QUILLORY_TEST_STALL_SECONDS");
  const int seconds = shorter ? std::atoi(shorter) : 0;
  return seconds > 0 && seconds < kStallSeconds ? seconds : kStallSeconds;
}

// "the reader of FIFO TOP15.BBS", "device /dev/pts/3": who takes the bytes.
std::string readerOf(const OutputFile& file) {
  const std::string name = file.hostPath == kStandardStreamName ? "standard output" : shownUtf8Text(file.hostPath);
  return file.kind == FileKind::Fifo     ? "the reader of FIFO " + name
         : file.kind == FileKind::Socket ? "the reader of socket " + name
                                         : "device " + name;
}

// "the reader of FIFO TOP15.BBS took nothing for 30 s"
std::string stalledReason(const OutputFile& file, int seconds) {
  return readerOf(file) + " took nothing for " + std::to_string(seconds) + " s";
}

// "the reader of FIFO TOP15.BBS took 4096 of 14000 bytes in 30 s"
std::string tooSlowReason(const OutputFile& file, std::int64_t taken, std::int64_t seconds) {
  return readerOf(file) + " took " + std::to_string(taken) + " of " + std::to_string(file.boundedBytes) +
         " bytes in " + std::to_string(seconds) + " s";
}

std::int64_t steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Another program's reader decides when these bytes go: wait for room, then
// write only what is taken without waiting, within both deadlines.
void writeBounded(OutputFile& file, std::string_view bytes) {
  const int seconds = stallSeconds();
  file.boundedBytes += static_cast<std::int64_t>(bytes.size());
  const std::int64_t capSeconds = seconds + file.boundedBytes / kDeadlineBytesPerSecond;
  std::int64_t progressAt = steadyMilliseconds();
  while (!bytes.empty()) {
    const std::int64_t now = steadyMilliseconds();
    // The whole write's cap runs from the first byte taken: a reader that
    // never takes one is stalled, not slow.
    const std::int64_t capAt = file.boundedSinceMs < 0 ? std::numeric_limits<std::int64_t>::max()
                                                       : file.boundedSinceMs + capSeconds * 1000;
    if (now - progressAt >= seconds * 1000) failToWrite(file, stalledReason(file, seconds));
    if (now >= capAt) {
      failToWrite(file, tooSlowReason(file, file.boundedBytes - static_cast<std::int64_t>(bytes.size()), capSeconds));
    }
    const auto wait = static_cast<int>(std::min(capAt - now, progressAt + seconds * 1000 - now));
    const int ready = waitForRoom(file.fd.get(), wait);
    if (ready < 0) failToWrite(file, lastErrorReason());
    if (ready == 0) continue;
    const std::int64_t n = writeSomeNow(file.fd.get(), bytes.data(), bytes.size(), file.kind == FileKind::Socket);
    if (n < 0 && wouldHaveWaited()) {
      // "Ready", yet nothing taken: a device that says so must not make this spin.
      pauseBriefly();
      continue;
    }
    if (n < 0) failToWrite(file, lastErrorReason());
    bytes.remove_prefix(static_cast<size_t>(n));
    if (n > 0) progressAt = steadyMilliseconds();
    if (n > 0 && file.boundedSinceMs < 0) file.boundedSinceMs = progressAt;
  }
}

}  // namespace

void writeBytes(OutputFile& file, std::string_view bytes) {
  if (file.bounded) {
    writeBounded(file, bytes);
    return;
  }
  while (!bytes.empty()) {
    const std::int64_t n = writeSome(file.fd.get(), bytes.data(), bytes.size());
    if (n < 0) failToWrite(file, lastErrorReason());
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void closeFile(OutputFile& file) {
  if (file.replacing) {
    if (!syncToDisk(file.fd.get())) failToWrite(file, lastErrorReason());
    putInPlace(file);
  } else if (!file.fd.reset()) {
    failToWrite(file, lastErrorReason());
  }
}

}  // namespace quillory
