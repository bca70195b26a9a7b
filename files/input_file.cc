#include "files/input_file.h"

#include <algorithm>
#include <cstring>

#include "files/file_failure.h"

namespace quillory {
namespace {

std::string kindReason(FileKind kind) {
  switch (kind) {
    case FileKind::Directory:
      return "Is a directory";
    case FileKind::Fifo:
      return "is a FIFO";
    case FileKind::CharacterDevice:
      return "is a character device";
    case FileKind::BlockDevice:
      return "is a block device";
    case FileKind::Socket:
      return "is a socket";
    case FileKind::Regular:
    case FileKind::Other:
      break;
  }
  return "is not a regular file";
}

std::string doing(std::string_view verb, std::string_view role) { return std::string(verb) + " " + std::string(role); }

// Reads to the end, never more than `maxBytes` and one byte.
FileContents readToTheEnd(OpenedInput& opened, std::string_view dosPath, std::string_view role, size_t maxBytes) {
  FileContents contents;
  contents.identity = opened.identity;
  char buffer[16 * 1024];
  while (contents.bytes.size() <= maxBytes) {
    const size_t wanted = std::min(sizeof buffer, maxBytes + 1 - contents.bytes.size());
    const std::int64_t n = readSome(opened.fd.get(), buffer, wanted);
    if (n < 0) failOnFile(doing("cannot read", role), opened.hostPath, dosPath, lastErrorReason());
    if (n == 0) break;
    contents.bytes.append(buffer, static_cast<size_t>(n));
  }
  if (contents.bytes.size() > maxBytes) {
    failOnFile(doing("cannot read", role), opened.hostPath, dosPath,
               "holds more than " + std::to_string(maxBytes) + " bytes");
  }
  if (!opened.fd.reset()) failOnFile(doing("cannot close", role), opened.hostPath, dosPath, lastErrorReason());
  contents.hostPath = std::move(opened.hostPath);
  return contents;
}

}  // namespace

InputFile openForReading(std::string_view dosPath, std::string_view role) {
  OpenedInput opened = openExisting(dosPath, role);
  if (opened.kind != FileKind::Regular) {
    failOnFile(doing("cannot open", role), opened.hostPath, dosPath,
               kindReason(opened.kind) + "; it must be a regular file");
  }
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
  if (length < 0) failOnFile(doing("cannot read", file.role), file.hostPath, file.dosPath, lastErrorReason());
  return length;
}

void readAt(const InputFile& file, std::int64_t offset, std::span<char> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    const std::int64_t n = readSomeAt(file.fd.get(), out.data() + filled, out.size() - filled,
                                      offset + static_cast<std::int64_t>(filled));
    if (n < 0) failOnFile(doing("cannot read", file.role), file.hostPath, file.dosPath, lastErrorReason());
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  std::memset(out.data() + filled, 0, out.size() - filled);
}

void closeFile(InputFile& file) {
  if (!file.fd.reset()) failOnFile(doing("cannot close", file.role), file.hostPath, file.dosPath, lastErrorReason());
}

FileContents readWholeFile(std::string_view dosPath, std::string_view role, size_t maxBytes) {
  OpenedInput opened = openExisting(dosPath, role);
  if (opened.kind != FileKind::Regular && opened.kind != FileKind::Fifo) {
    failOnFile(doing("cannot read", role), opened.hostPath, dosPath,
               kindReason(opened.kind) + "; it must be a regular file or a pipe");
  }
  return readToTheEnd(opened, dosPath, role, maxBytes);
}

FileContents readStandardInput(std::string_view role, size_t maxBytes) {
  OpenedInput opened;
  opened.hostPath = "-";
  opened.fd = copyOfStandardInput();
  if (!opened.fd.isOpen() || !describeHandle(opened.fd.get(), opened.kind, opened.identity)) {
    failOnFile(doing("cannot read", role), "-", "-", lastErrorReason());
  }
  if (opened.kind == FileKind::Directory) failOnFile(doing("cannot read", role), "-", "-", kindReason(opened.kind));
  return readToTheEnd(opened, "-", role, maxBytes);
}

}  // namespace quillory
