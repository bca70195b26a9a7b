#include "files/temporary_file.h"

#include <windows.h>

#include <cwchar>
#include <utility>

#include "files/dos_path.h"
#include "files/windows_text.h"

namespace quillory {
namespace {

// The one temporary file that Ctrl-C, Ctrl-Break or closing the console must
// not leave behind. The console's handler runs on a thread of its own and can
// reach nothing else, so it is kept in globals (as the console keeps the
// modes it puts back); the interlocked calls are full barriers, so the
// handler sees the whole path once the flag is set.
wchar_t gTemporary[32768];
volatile LONG gHaveTemporary = 0;

BOOL WINAPI removeTemporaryOnExit(DWORD) {
  if (InterlockedCompareExchange(&gHaveTemporary, 0, 1) == 1) DeleteFileW(gTemporary);
  return FALSE;  // the system goes on to end the process as usual
}

void forgetOnSignal() { InterlockedExchange(&gHaveTemporary, 0); }

void removeNow(TemporaryFile& file) {
  if (!file.exists()) return;
  DeleteFileW(file.path.c_str());
  forgetOnSignal();
  file.path.clear();
}

// Seconds since the file was last written.
std::int64_t ageInSeconds(const FILETIME& written) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return (ticks(now) - ticks(written)) / 10000000;
}

}  // namespace

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path(std::exchange(other.path, std::wstring())) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    removeNow(*this);
    path = std::exchange(other.path, std::wstring());
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { removeNow(*this); }

bool TemporaryFile::exists() const { return !path.empty(); }

void TemporaryFile::release() {
  forgetOnSignal();
  path.clear();
}

bool removeOnSignal(const TemporaryFile& file) {
  static const bool installed = SetConsoleCtrlHandler(removeTemporaryOnExit, TRUE) != 0;
  (void)installed;
  forgetOnSignal();
  if (file.path.size() >= sizeof gTemporary / sizeof gTemporary[0]) return true;
  wcscpy(gTemporary, file.path.c_str());
  InterlockedExchange(&gHaveTemporary, 1);
  return true;
}

void removeStaleTemporaries(const std::wstring& directory) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((directory + L"\\.quillory-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string tag = machineTag();
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    const std::string name = cp437FromWide(found.cFileName);
    if (isStaleTemporary(name, tag, ageInSeconds(found.ftLastWriteTime), processRuns)) {
      DeleteFileW((directory + kNativeSeparator + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

std::string machineTag() {
  static const std::string tag = [] {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &length);
    return hashTag(cp437FromWide(std::wstring_view(name, length)));
  }();
  return tag;
}

std::uint64_t currentProcessId() { return GetCurrentProcessId(); }

bool processRuns(std::uint64_t processId) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace quillory
