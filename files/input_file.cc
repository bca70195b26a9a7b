#include "files/input_file.h"

#include <algorithm>
#include <cstring>

#include "files/file_failure.h"

namespace quillory {
namespace {

// "cannot read the user file": a verb with its blank, and the file's role.
std::string doing(std::string_view verb, std::string_view role) { return std::string(verb) + std::string(role); }

// Reads to the end, never more than `maxBytes` and one byte.
FileContents readToTheEnd(OpenedInput& opened, std::string_view dosPath, std::string_view role, size_t maxBytes) {
  FileContents contents;
  contents.identity = opened.identity;
  contents.origin = std::move(opened.origin);
  char buffer[16 * 1024];
  while (contents.bytes.size() <= maxBytes) {
    const size_t wanted = std::min(sizeof buffer, maxBytes + 1 - contents.bytes.size());
    const std::int64_t n = readSome(opened.fd.get(), buffer, wanted);
    if (n < 0) failOnFile(doing("cannot read ", role), opened.hostPath, dosPath, lastErrorReason());
    if (n == 0) break;
    contents.bytes.append(buffer, static_cast<size_t>(n));
  }
  if (contents.bytes.size() > maxBytes) {
    failOnFile(doing("cannot read ", role), opened.hostPath, dosPath,
               "holds more than " + std::to_string(maxBytes) + " bytes");
  }
  if (!opened.fd.reset()) failOnFile(doing("cannot close ", role), opened.hostPath, dosPath, lastErrorReason());
  contents.hostPath = std::move(opened.hostPath);
  return contents;
}

}  // namespace

void failToOpen(std::string_view hostPath, std::string_view dosPath, std::string_view role, std::string_view reason) {
  failOnFile(doing("cannot open ", role), hostPath, dosPath, reason);
}

HostPath findExisting(std::string_view dosPath, std::string_view role, std::string_view driveRoot) {
  HostPath host = lookUpDosPath(dosPath, driveRoot);
  if (!host.problem.empty()) failToOpen(host.path, dosPath, role, host.problem);
  if (!host.found) failToOpen(host.path, dosPath, role, noEntryReason(host));
  return host;
}

void refuseOtherKinds(FileKind kind, bool held, InputKinds allowed, std::string_view hostPath,
                      std::string_view dosPath, std::string_view role) {
  if (kind == FileKind::Regular) return;
  if (allowed == InputKinds::RegularFile) failToOpen(hostPath, dosPath, role, kindReason(kind) + "; it must be a regular file");
  if (kind != FileKind::Fifo) {
    failOnFile(doing("cannot read ", role), hostPath, dosPath, kindReason(kind) + "; it must be a regular file or a pipe");
  }
  if (!held) {
    failOnFile(doing("cannot read ", role), hostPath, dosPath,
               kindReason(kind) + "; it must be a regular file, or a pipe given as one of the program's own descriptors");
  }
}

InputFile openForReading(std::string_view dosPath, std::string_view role, std::string_view driveRoot) {
  OpenedInput opened = openExisting(dosPath, role, InputKinds::RegularFile, driveRoot);
  InputFile file;
  file.fd = std::move(opened.fd);
  file.identity = opened.identity;
  file.role = role;
  file.dosPath = dosPath;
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

Hole nextHole(const InputFile& file, std::int64_t offset, std::int64_t length) {
  Hole hole;
  if (!findHole(file.fd.get(), offset, length, hole.start, hole.end)) return {length, length};
  return hole;
}

void closeFile(InputFile& file) {
  if (!file.fd.reset()) failOnFile(doing("cannot close ", file.role), file.hostPath, file.dosPath, lastErrorReason());
}

FileContents readWholeFile(std::string_view dosPath, std::string_view role, size_t maxBytes) {
  OpenedInput opened = openExisting(dosPath, role, InputKinds::FileOrPipe);
  return readToTheEnd(opened, dosPath, role, maxBytes);
}

FileContents readStandardInput(std::string_view role, size_t maxBytes) {
  OpenedInput opened;
  opened.hostPath = kStandardStreamName;
  opened.fd = copyOfStandardInput();
  opened.origin.held = true;
  if (!opened.fd.isOpen() || !describeHandle(opened.fd.get(), opened.kind, opened.identity, &opened.origin.ownership)) {
    failOnFile(doing("cannot read ", role), kStandardStreamName, kStandardStreamName, lastErrorReason());
  }
  if (opened.kind == FileKind::Directory) {
    failOnFile(doing("cannot read ", role), kStandardStreamName, kStandardStreamName, kindReason(opened.kind));
  }
  return readToTheEnd(opened, kStandardStreamName, role, maxBytes);
}

}  // namespace quillory
