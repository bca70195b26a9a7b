#include "files/input_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/windows_text.h"

namespace quillory {
namespace {

struct OpenedInput {
  FileDescriptor fd;
  DWORD type = FILE_TYPE_UNKNOWN;
  FileIdentity identity;
  std::string hostPath;
};

// Opened for reading only, letting the board go on reading, writing and even
// deleting the file; nothing is locked.
// A directory is refused here, as "<kindDoing> ...: Is a directory; it must be <kinds>".
OpenedInput openExisting(std::string_view dosPath, std::string_view role, std::string_view kindDoing,
                         std::string_view kinds) {
  const std::string doing = "cannot open " + std::string(role);
  const HostPath host = lookUpDosPath(dosPath);
  if (!host.problem.empty()) failOnFile(doing, host.path, dosPath, host.problem);
  if (!host.found) failOnFile(doing, host.path, dosPath, noEntryReason(host));
  const DWORD attributes = GetFileAttributesW(host.nativePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failOnFile(kindDoing, host.path, dosPath, "Is a directory; it must be " + std::string(kinds));
  }
  OpenedInput opened;
  opened.hostPath = host.path;
  opened.fd = FileDescriptor(CreateFileW(host.nativePath.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened.fd.isOpen()) failOnFile(doing, host.path, dosPath, windowsReason(GetLastError()));
  opened.type = GetFileType(opened.fd.get());
  BY_HANDLE_FILE_INFORMATION info;
  if (opened.type == FILE_TYPE_DISK && GetFileInformationByHandle(opened.fd.get(), &info)) {
    opened.identity = {info.dwVolumeSerialNumber,
                       (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }
  return opened;
}

std::string kindOf(DWORD type) {
  if (type == FILE_TYPE_CHAR) return "is a character device";
  if (type == FILE_TYPE_PIPE) return "is a pipe";
  return "is not a regular file";
}

}  // namespace

InputFile openForReading(std::string_view dosPath, std::string_view role) {
  OpenedInput opened = openExisting(dosPath, role, "cannot open " + std::string(role), "a regular file");
  if (opened.type != FILE_TYPE_DISK) {
    failOnFile("cannot open " + std::string(role), opened.hostPath, dosPath,
               kindOf(opened.type) + "; it must be a regular file");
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
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.fd.get(), &size)) {
    failOnFile("cannot read " + file.role, file.hostPath, file.dosPath, windowsReason(GetLastError()));
  }
  return size.QuadPart;
}

void readAt(const InputFile& file, std::int64_t offset, std::span<char> out) {
  size_t filled = 0;
  while (filled < out.size()) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + filled;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(out.size() - filled, 1u << 30));
    if (!ReadFile(file.fd.get(), out.data() + filled, wanted, &read, &position)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      failOnFile("cannot read " + file.role, file.hostPath, file.dosPath, windowsReason(error));
    }
    if (read == 0) break;
    filled += read;
  }
  std::memset(out.data() + filled, 0, out.size() - filled);
}

void closeFile(InputFile& file) {
  if (!file.fd.reset()) {
    failOnFile("cannot close " + file.role, file.hostPath, file.dosPath, windowsReason(GetLastError()));
  }
}

FileContents readWholeFile(std::string_view dosPath, std::string_view role, size_t maxBytes) {
  const std::string doing = "cannot read " + std::string(role);
  OpenedInput opened = openExisting(dosPath, role, doing, "a regular file or a pipe");
  if (opened.type != FILE_TYPE_DISK && opened.type != FILE_TYPE_PIPE) {
    failOnFile(doing, opened.hostPath, dosPath, kindOf(opened.type) + "; it must be a regular file or a pipe");
  }
  FileContents contents;
  contents.identity = opened.identity;
  char buffer[16 * 1024];
  while (contents.bytes.size() <= maxBytes) {
    const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, maxBytes + 1 - contents.bytes.size()));
    DWORD read = 0;
    if (!ReadFile(opened.fd.get(), buffer, wanted, &read, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      failOnFile(doing, opened.hostPath, dosPath, windowsReason(error));
    }
    if (read == 0) break;
    contents.bytes.append(buffer, read);
  }
  if (contents.bytes.size() > maxBytes) {
    failOnFile(doing, opened.hostPath, dosPath, "holds more than " + std::to_string(maxBytes) + " bytes");
  }
  if (!opened.fd.reset()) {
    failOnFile("cannot close " + std::string(role), opened.hostPath, dosPath, windowsReason(GetLastError()));
  }
  contents.hostPath = std::move(opened.hostPath);
  return contents;
}

}  // namespace quillory
