#pragma once

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/run_failure.h"
#include "files/dos_path.h"
#include "files/output_file.h"
#ifdef _WIN32
#include "files/windows_text.h"
#endif

namespace quillory::testing {

// The reason of the run failure that `action` throws, or "(no failure)".
inline std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// Writes a file whole through openForWriting, writeBytes and closeFile.
inline void writeWhole(const std::string& path, std::string_view bytes,
                       std::span<const ProtectedFile> protectedFiles = {}) {
  OutputFile file = openForWriting({path}, "the bulletin", protectedFiles);
  writeBytes(file, bytes);
  closeFile(file);
}

// How many entries a folder holds: what a failed write must leave as it was.
inline size_t entryCount(const std::filesystem::path& dir) {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

// Why a looked-up path cannot be used; empty when it can.
inline std::string problemOf(const HostPath& host) {
  const Unusable* unusable = std::get_if<Unusable>(&host.state);
  return unusable ? unusable->reason : std::string();
}
// Whether it names an existing file (or one of the process's descriptors).
inline bool isFound(const HostPath& host) {
  return std::holds_alternative<Found>(host.state) || std::holds_alternative<Held>(host.state);
}

// Writes a file of `size` bytes with records[i] at offsets[i], the rest a
// hole where the file system has them (NTFS once the file is marked sparse;
// any POSIX file system by seeking). False when a call fails.
inline bool writeSparse(const std::filesystem::path& path, std::int64_t size, const std::vector<std::int64_t>& offsets,
                        const std::vector<std::string>& records) {
#ifdef _WIN32
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);  // a hint: FAT has no holes
  LARGE_INTEGER end;
  end.QuadPart = size;
  bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  for (size_t i = 0; ok && i < offsets.size(); ++i) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offsets[i] & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offsets[i] >> 32);
    DWORD written = 0;
    ok = WriteFile(file, records[i].data(), static_cast<DWORD>(records[i].size()), &written, &at) &&
         written == records[i].size();
  }
  return CloseHandle(file) && ok;
#else
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (size_t i = 0; ok && i < offsets.size(); ++i) {
    ok = pwrite(fd, records[i].data(), records[i].size(), static_cast<off_t>(offsets[i])) ==
         static_cast<ssize_t>(records[i].size());
  }
  return close(fd) == 0 && ok;
#endif
}

#ifdef _WIN32
// A scratch path as the board's configuration would name it: CP437 bytes,
// a drive letter, backslashes.
inline std::string dosPathOf(const std::filesystem::path& path) { return cp437FromWide(path.wstring()); }

// The file at `path` opened as another program (the board, a caller) holds it.
inline FileDescriptor openWith(const std::filesystem::path& path, DWORD access, DWORD share) {
  return FileDescriptor(
      CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}
#endif

}  // namespace quillory::testing
