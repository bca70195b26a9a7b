/*
 * Carries out the calls of file_io.h with Win32 functions on HANDLEs. A call that fails returns -1
 * or false and leaves its cause in the thread's last error, which lastErrorReason() turns into
 * text, so that has to be asked before another system call replaces it. Holes, cached pages and
 * waiting for room get fixed answers here, and writeSomeNow() is the ordinary, possibly blocking
 * write.
 */
#include "files/file_io.h"

#include <windows.h>

#include <algorithm>

#include "files/windows_text.h"

namespace quillory {
namespace {

// One call moves at most 1 GiB, so that the count fits a DWORD.
DWORD chunkOf(size_t size) { return static_cast<DWORD>(std::min<size_t>(size, 1u << 30)); }

FileDescriptor copyOf(DWORD which) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  const HANDLE process = GetCurrentProcess();
  // The caller owns a duplicate, so closing it leaves the process's own standard handle open.
  // FALSE keeps child processes from inheriting it.
  if (!DuplicateHandle(process, GetStdHandle(which), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return FileDescriptor();
  }
  return FileDescriptor(copy);
}

}  // namespace

std::int64_t readSome(NativeHandle handle, char* data, size_t size) {
  DWORD read = 0;
  if (ReadFile(handle, data, chunkOf(size), &read, nullptr)) return read;
  const DWORD error = GetLastError();
  // A pipe whose writer has closed reports an error, but to the reader it is the end of the input.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return -1;
}

std::int64_t readSomeAt(NativeHandle handle, char* data, size_t size, std::int64_t offset) {
  OVERLAPPED position{};
  // The offset travels in two 32-bit halves: 5 GiB (0x140000000) gives Offset 0x40000000 and
  // OffsetHigh 1.
  position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD read = 0;
  if (ReadFile(handle, data, chunkOf(size), &read, &position)) return read;
  // A read at a given offset at or past the end fails with this error instead of succeeding with 0
  // bytes.
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  return -1;
}

// May take less than `size`, at most 1 GiB a call, so a caller must go on from the count returned.
std::int64_t writeSome(NativeHandle handle, const char* data, size_t size) {
  DWORD written = 0;
  if (WriteFile(handle, data, chunkOf(size), &written, nullptr)) return written;
  return -1;
}

// Outputs are written on Windows as they always were: it has no poll() for pipes and devices.
bool writesMayStall(NativeHandle, FileKind, bool) { return false; }

void pauseBriefly() { Sleep(10); }
int waitForRoom(NativeHandle, int) { return 1; }
std::int64_t writeSomeNow(NativeHandle handle, const char* data, size_t size, bool) {
  return writeSome(handle, data, size);
}
// Nothing here gives up for want of room, so -1 from writeSomeNow() is a real error.
bool wouldHaveWaited() { return false; }

bool syncToDisk(NativeHandle handle) {
  if (FlushFileBuffers(handle)) return true;
  // A console or a pipe has nothing to make durable.
  const DWORD error = GetLastError();
  return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION;
}

std::string lastErrorReason() { return windowsReason(GetLastError()); }

// Windows reads a sparse file whole, as it always did.
bool findHole(NativeHandle, std::int64_t, std::int64_t, std::int64_t&, std::int64_t&) { return false; }

// Windows keeps its own cache as it sees fit: nothing is asked or dropped.
size_t cachePageSize() { return 4096; }
void adviseSequentialRead(NativeHandle) {}
std::vector<std::uint8_t> cachedPages(NativeHandle, std::int64_t, std::int64_t) { return {}; }
void dropCachedPages(NativeHandle, std::int64_t, std::int64_t) {}

bool describeHandle(NativeHandle handle, FileKind& kind, FileIdentity& identity, FileOwnership*) {
  const DWORD type = GetFileType(handle);
  // Sockets report FILE_TYPE_PIPE too and so come out as Fifo; a directory first counts as Regular
  // until its attributes are read below.
  kind = type == FILE_TYPE_DISK ? FileKind::Regular
         : type == FILE_TYPE_CHAR ? FileKind::CharacterDevice
         : type == FILE_TYPE_PIPE ? FileKind::Fifo
                                  : FileKind::Other;
  // Stays all zero for what is not on a disk or cannot be queried; two such identities compare
  // equal without meaning the same file.
  identity = {};
  BY_HANDLE_FILE_INFORMATION info;
  if (type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) kind = FileKind::Directory;
    identity = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }
  // FILE_TYPE_UNKNOWN stands for a failure as well as for a type not known; only the last error
  // tells them apart.
  return type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

std::int64_t sizeOfFile(NativeHandle handle) {
  LARGE_INTEGER size;
  return GetFileSizeEx(handle, &size) ? size.QuadPart : -1;
}

FileDescriptor copyOfStandardInput() { return copyOf(STD_INPUT_HANDLE); }
FileDescriptor copyOfStandardOutput() { return copyOf(STD_OUTPUT_HANDLE); }
bool isTerminal(NativeHandle handle) { return GetFileType(handle) == FILE_TYPE_CHAR; }
bool runsAsRoot() { return false; }
std::string currentDirectoryPath() { return {}; }

std::optional<std::string> utf8FromSystemCodePage(std::string_view bytes) {
  // MultiByteToWideChar() fails on a length of 0, which would pass for invalid text below.
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  // Each conversion runs twice, first to measure, then to fill. The flag makes bytes that are not
  // text of the code page fail rather than be replaced. Under cp1252 the byte E9 gives one wide
  // character and then two bytes of UTF-8, C3 A9.
  const int wideLength = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wideLength <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), wideLength);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace quillory
