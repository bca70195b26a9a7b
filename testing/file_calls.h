#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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
  OutputFile file = openForWriting(path, "the bulletin", protectedFiles);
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
