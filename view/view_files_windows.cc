/*
 * Reads a bulletin into memory up to a fixed limit and replaces output files by way of a temporary
 * one, using Win32 handles and turning failures into ViewError. readBulletin records the volume
 * serial number and file index of what it opened, for writeOutputFile to compare with its target.
 * The temporary file is created and closed before the `write` callback runs, then moved over the
 * target, or deleted if anything throws.
 */
#include "view/view_files.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/dos_path.h"
#include "files/file_descriptor.h"
#include "files/windows_text.h"
#include "view/view_error.h"

namespace quillory::view {
namespace {

[[noreturn]] void failTo(std::string_view doing, std::string_view path, std::string_view reason) {
  throw ViewError(std::string(doing) + " " + std::string(path) + ": " + std::string(reason));
}

// Sharing everything lets other programs go on reading, writing, renaming or deleting the file
// while it is open here.
FileDescriptor openShared(const std::wstring& path, DWORD access, DWORD disposition) {
  return FileDescriptor(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The index comes in two halves: high 1 and low 2 give 0x100000002. On failure both outputs keep
// their old values.
bool identityOf(const FileDescriptor& fd, std::uint64_t& device, std::uint64_t& inode) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(fd.get(), &info)) return false;
  device = info.dwVolumeSerialNumber;
  inode = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

std::wstring wide(const std::string& path) { return wideFromCp437(path); }

}  // namespace

Bulletin readBulletin(const std::string& path) {
  const HostPath host = lookUpDosPath(path);
  if (!host.problem.empty()) failTo("cannot read", path, host.problem);
  if (!host.found) failTo("cannot read", path, std::strerror(ENOENT));
  // Checked first because CreateFileW, opened this way, refuses a folder with a mere "access
  // denied".
  const DWORD attributes = GetFileAttributesW(host.nativePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failTo("cannot read", path, std::strerror(EISDIR));
  }
  const FileDescriptor fd = openShared(host.nativePath, GENERIC_READ, OPEN_EXISTING);
  if (!fd.isOpen()) failTo("cannot read", path, windowsReason(GetLastError()));
  Bulletin bulletin;
  identityOf(fd, bulletin.device, bulletin.inode);
  char buffer[64 * 1024];
  while (bulletin.bytes.size() <= kMaxBulletinBytes) {
    DWORD read = 0;
    // One byte past the limit is enough to show that the bulletin is too large.
    const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, kMaxBulletinBytes + 1 - bulletin.bytes.size()));
    if (!ReadFile(fd.get(), buffer, wanted, &read, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has closed it reports an error, not a read of zero bytes; here it is
      // the normal end.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      failTo("cannot read", path, windowsReason(error));
    }
    if (read == 0) break;
    bulletin.bytes.append(buffer, read);
  }
  if (bulletin.bytes.size() > kMaxBulletinBytes) failTo("cannot read", path, "larger than 16 MiB; a bulletin is a few kilobytes");
  return bulletin;
}

void writeBytesTo(const std::string& path, std::string_view bytes, const std::string& shownPath) {
  // TRUNCATE_EXISTING fails when there is no file, so the caller must have created it.
  const FileDescriptor fd = openShared(wide(path), GENERIC_WRITE, TRUNCATE_EXISTING);
  if (!fd.isOpen()) failTo("cannot write", shownPath, windowsReason(GetLastError()));
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB.
    if (!WriteFile(fd.get(), bytes.data(), static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30)), &written,
                   nullptr)) {
      failTo("cannot write", shownPath, windowsReason(GetLastError()));
    }
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(fd.get())) failTo("cannot write", shownPath, windowsReason(GetLastError()));
}

void writeOutputFile(const std::string& path, const Bulletin& bulletin,
                     const std::function<void(const std::string& temporaryPath)>& write) {
  const std::wstring target = wide(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) failTo("cannot write", path, std::strerror(EISDIR));
    // Reading attributes is enough to get the identity and asks for no access to the contents.
    const FileDescriptor old = openShared(target, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    std::uint64_t device = 0, inode = 0;
    if (old.isOpen() && identityOf(old, device, inode) && device == bulletin.device && inode == bulletin.inode) {
      failTo("cannot write", path, "refusing to write over the bulletin it shows");
    }
  }
  // Either separator counts: "out\b.html" and "out/b.html" both give "out", and a bare name gives
  // ".".
  const size_t slash = path.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temporary;
  // Names differ by process id and attempt number. CREATE_NEW never takes over an existing file; a
  // name in use leads to the next number, until attempt 100 fails too.
  for (int attempt = 0; temporary.empty(); ++attempt) {
    const std::string candidate =
        dir + "\\.quillory-view-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    // Opened without sharing, so it has to be closed before `write` can open it; that happens at
    // the end of each round.
    const FileDescriptor fd(CreateFileW(wide(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (fd.isOpen()) {
      temporary = candidate;
    } else if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) {
      failTo("cannot write", path, windowsReason(GetLastError()));
    }
  }
  try {
    write(temporary);
    // The move replaces an old file and returns only once it has reached the disk.
    if (!MoveFileExW(wide(temporary).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      failTo("cannot write", path, windowsReason(GetLastError()));
    }
  } catch (...) {
    DeleteFileW(wide(temporary).c_str());
    throw;
  }
}

bool outputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }

bool inputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

void prepareTerminal(bool colours) {
  SetConsoleOutputCP(CP_UTF8);
  if (!colours) return;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails when output goes to a file or pipe, and no mode is then set. Otherwise
  // the flag is added to the modes already on.
  if (GetConsoleMode(out, &mode)) SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace quillory::view
