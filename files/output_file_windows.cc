#include "files/output_file.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <utility>

#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/windows_text.h"

namespace quillory {
namespace {

constexpr std::string_view kDoing = "cannot write the bulletin";
constexpr int kMaxTemporaryAttempts = 100;
// The board may hold the old bulletin open for a moment while it shows it.
constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplacePauseMs = 100;

// The one temporary file that Ctrl-C, Ctrl-Break or closing the console must
// not leave behind. The console's handler runs on a thread of its own and can
// reach nothing else, so this is the program's only global state.
wchar_t gTemporary[32768];
volatile LONG gHaveTemporary = 0;

BOOL WINAPI removeTemporaryOnExit(DWORD) {
  if (InterlockedCompareExchange(&gHaveTemporary, 0, 1) == 1) DeleteFileW(gTemporary);
  return FALSE;  // the system goes on to end the process as usual
}

void rememberTemporary(const std::wstring& path) {
  static const bool installed = SetConsoleCtrlHandler(removeTemporaryOnExit, TRUE) != 0;
  (void)installed;
  wcsncpy(gTemporary, path.c_str(), sizeof gTemporary / sizeof gTemporary[0] - 1);
  InterlockedExchange(&gHaveTemporary, 1);
}

void forgetTemporary() { InterlockedExchange(&gHaveTemporary, 0); }

[[noreturn]] void failWith(const OutputFile& file, DWORD error) {
  failOnFile(kDoing, file.hostPath, file.dosPath, windowsReason(error));
}

std::wstring directoryOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

FileIdentity identityOf(const std::wstring& path) {
  const FileDescriptor fd(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!fd.isOpen() || !GetFileInformationByHandle(fd.get(), &info)) return {};
  return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// A new file beside the target that no other program has open.
void createTemporary(OutputFile& file) {
  const std::wstring dir = directoryOf(file.nativeTarget);
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    const std::wstring path =
        dir + L"\\.quillory-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
    rememberTemporary(path);
    file.fd = FileDescriptor(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.fd.isOpen()) {
      file.nativeTemporary = path;
      return;
    }
    const DWORD error = GetLastError();
    forgetTemporary();
    if (error != ERROR_FILE_EXISTS) failWith(file, error);
  }
  failWith(file, ERROR_FILE_EXISTS);
}

// Whether a reader holds the old bulletin open without letting it be
// replaced. Asked first, so that ReplaceFileW is only tried when it can
// succeed (Wine's leaves a file behind for each failed try).
bool heldOpen(const std::wstring& path) {
  const FileDescriptor probe(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe.isOpen() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// ReplaceFileW keeps the old bulletin's attributes and permissions.
bool putInPlace(const OutputFile& file, DWORD& error) {
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) Sleep(kReplacePauseMs);
    if (file.targetExists && heldOpen(file.nativeTarget)) {
      error = ERROR_SHARING_VIOLATION;
      continue;
    }
    const bool done = file.targetExists
                          ? ReplaceFileW(file.nativeTarget.c_str(), file.nativeTemporary.c_str(), nullptr,
                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                          : MoveFileExW(file.nativeTemporary.c_str(), file.nativeTarget.c_str(),
                                        MOVEFILE_WRITE_THROUGH) != 0;
    if (done) return true;
    error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_UNABLE_TO_REMOVE_REPLACED &&
        error != ERROR_LOCK_VIOLATION) {
      return false;
    }
  }
  return false;
}

}  // namespace

OutputFile::~OutputFile() {
  if (!nativeTemporary.empty()) {
    fd.reset();
    DeleteFileW(nativeTemporary.c_str());
    forgetTemporary();
  }
}

OutputFile openForWriting(std::string_view dosPath, std::span<const ProtectedFile> protectedFiles) {
  const HostPath host = lookUpDosPath(dosPath);
  if (!host.problem.empty()) failOnFile(kDoing, host.path, dosPath, host.problem);
  OutputFile file;
  file.dosPath = dosPath;
  file.hostPath = host.path;
  file.nativeTarget = host.nativePath;
  // A reserved device name (NUL, CON, COM1, ...) is written directly, never replaced.
  if (host.nativePath.starts_with(L"\\\\.\\")) {
    file.fd = FileDescriptor(CreateFileW(host.nativePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.fd.isOpen()) failWith(file, GetLastError());
    return file;
  }
  const DWORD attributes = GetFileAttributesW(host.nativePath.c_str());
  file.targetExists = attributes != INVALID_FILE_ATTRIBUTES;
  if (file.targetExists) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) failOnFile(kDoing, host.path, dosPath, "Is a directory");
    // A read-only bulletin stays as it is, for every user.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) failWith(file, ERROR_ACCESS_DENIED);
    const FileIdentity identity = identityOf(host.nativePath);
    for (const ProtectedFile& other : protectedFiles) {
      if (identity == other.identity) {
        failOnFile(kDoing, host.path, dosPath, "refusing to write the bulletin over " + other.name);
      }
    }
    // Opening for writing without changing anything tells whether it may be
    // written at all; a reader holding it open is waited for when it is
    // replaced.
    const FileDescriptor direct(CreateFileW(host.nativePath.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!direct.isOpen() && GetLastError() != ERROR_SHARING_VIOLATION) failWith(file, GetLastError());
  }
  createTemporary(file);
  return file;
}

void writeBytes(OutputFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(file.fd.get(), bytes.data(), wanted, &written, nullptr)) failWith(file, GetLastError());
    bytes.remove_prefix(written);
  }
}

void closeFile(OutputFile& file) {
  if (file.nativeTemporary.empty()) {
    if (!file.fd.reset()) failWith(file, GetLastError());
    return;
  }
  if (!FlushFileBuffers(file.fd.get())) failWith(file, GetLastError());
  if (!file.fd.reset()) failWith(file, GetLastError());
  DWORD error = 0;
  if (!putInPlace(file, error)) failWith(file, error);
  file.nativeTemporary.clear();
  forgetTemporary();
}

}  // namespace quillory
