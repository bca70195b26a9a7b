#include "files/output_file.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/file_seam.h"
#include "files/windows_text.h"

namespace quillory {
namespace {

std::wstring directoryOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

// A new file beside the target that no other program has open.
void createTemporary(OutputFile& file) {
  const std::wstring dir = directoryOf(file.nativeTarget);
  TemporaryFile temporary;
  const std::optional<std::string> name = takeTemporaryName([&](const std::string& candidate) {
    temporary.path = dir + kNativeSeparator + wideFromCp437(candidate);
    removeOnSignal(temporary);
    // FILE_SHARE_DELETE lets the console's handler remove it while it is open.
    file.fd = FileDescriptor(CreateFileW(temporary.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.fd.isOpen()) return Creation::Made;
    const DWORD error = GetLastError();
    temporary.release();
    SetLastError(error);
    return error == ERROR_FILE_EXISTS ? Creation::NameTaken : Creation::Failed;
  });
  if (!name) failToWrite(file, lastErrorReason());
  file.temporary = std::move(temporary);
}

// Whether a reader holds the old bulletin open without letting it be
// replaced. Asked first, so that ReplaceFileW is only tried when it can
// succeed (Wine's leaves a file behind for each failed try).
bool heldOpen(const std::wstring& path) {
  const FileDescriptor probe(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe.isOpen() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// ReplaceFileW keeps the old file's attributes and permissions.
bool replaceTarget(const OutputFile& file, DWORD& error) {
  // The board may hold the old bulletin open for a moment while it shows it.
  constexpr int kReplaceAttempts = 10;
  constexpr DWORD kReplacePauseMs = 100;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) Sleep(kReplacePauseMs);
    if (file.targetExists && heldOpen(file.nativeTarget)) {
      error = ERROR_SHARING_VIOLATION;
      continue;
    }
    const bool done = file.targetExists
                          ? ReplaceFileW(file.nativeTarget.c_str(), file.temporary.path.c_str(), nullptr,
                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                          : MoveFileExW(file.temporary.path.c_str(), file.nativeTarget.c_str(),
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

// Whether the file's access list refuses this process the right to write
// it: AccessCheck over the file's security, with the process's own token.
bool deniesWriting(const std::wstring& path) {
  constexpr SECURITY_INFORMATION kWanted = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                           DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(path.c_str(), kWanted, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> security(size);
  if (!GetFileSecurityW(path.c_str(), kWanted, security.data(), size, &size)) return false;
  HANDLE process = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) return false;
  const FileDescriptor processToken(process);
  HANDLE impersonation = nullptr;
  if (!DuplicateToken(process, SecurityImpersonation, &impersonation)) return false;
  const FileDescriptor token(impersonation);
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  DWORD wanted = FILE_GENERIC_WRITE;
  MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = TRUE;
  if (!AccessCheck(security.data(), impersonation, wanted, &mapping, &privileges, &privilegesSize, &granted,
                   &allowed)) {
    return false;
  }
  return !allowed;
}

}  // namespace

// A reserved device name (NUL, CON, COM1, a named pipe): written directly, never replaced.
FileDescriptor openDevice(const OutputFile& file, const HostPath& host, const Found&) {
  FileDescriptor fd(CreateFileW(host.nativePath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!fd.isOpen()) failToWrite(file, lastErrorReason());
  return fd;
}

void checkWritable(const OutputFile& file, const HostPath& host, const Found&) {
  // A read-only file stays as it is, for every user.
  const DWORD attributes = GetFileAttributesW(host.nativePath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    failToWrite(file, windowsReason(ERROR_ACCESS_DENIED));
  }
  // Asked of the file's access list, not by opening it for writing; a list
  // that cannot be read leaves the answer to the replacement.
  if (deniesWriting(host.nativePath)) failToWrite(file, windowsReason(ERROR_ACCESS_DENIED));
}

// Windows decides a folder's rights by its access list, which only a write can ask:
// the check leaves it to the run.
void checkFolderWritable(const OutputFile&, const HostPath&) {}

void beginReplacement(OutputFile& file, HostPath& host) {
  file.nativeTarget = host.nativePath;
  file.targetExists = std::holds_alternative<Found>(host.state);
  file.replacing = true;
  removeStaleTemporaries(directoryOf(file.nativeTarget));
  createTemporary(file);
}

// ReplaceFileW keeps the old file's attributes and permissions at putInPlace().
void keepAttributes(OutputFile&, const Found&) {}

void putInPlace(OutputFile& file) {
  if (!file.fd.reset()) failToWrite(file, lastErrorReason());
  DWORD error = 0;
  if (!replaceTarget(file, error)) failToWrite(file, windowsReason(error));
  file.temporary.release();
}

}  // namespace quillory
