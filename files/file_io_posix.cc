#include "files/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "files/file_failure.h"

namespace quillory {

std::int64_t readSome(NativeHandle handle, char* data, size_t size) {
  ssize_t n;
  while ((n = ::read(handle, data, size)) < 0 && errno == EINTR) {
  }
  return n;
}

std::int64_t readSomeAt(NativeHandle handle, char* data, size_t size, std::int64_t offset) {
  ssize_t n;
  while ((n = ::pread(handle, data, size, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  return n;
}

std::int64_t writeSome(NativeHandle handle, const char* data, size_t size) {
  ssize_t n;
  while ((n = ::write(handle, data, size)) < 0 && errno == EINTR) {
  }
  return n;
}

bool writesMayStall(NativeHandle handle, FileKind kind, bool namedByPath) {
  return kind != FileKind::Regular && kind != FileKind::Directory && (namedByPath || !isTerminal(handle));
}

void pauseBriefly() {
  constexpr int kPauseMs = 10;
  ::poll(nullptr, 0, kPauseMs);
}

int waitForRoom(NativeHandle handle, int milliseconds) {
  pollfd wanted{handle, POLLOUT, 0};
  int ready;
  while ((ready = ::poll(&wanted, 1, milliseconds)) < 0 && errno == EINTR) {
  }
  return ready;
}

std::int64_t writeSomeNow(NativeHandle handle, const char* data, size_t size, bool socket) {
  ssize_t n;
  do {
    n = socket ? ::send(handle, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(handle, data, std::min(size, kAtomicWriteBytes));
  } while (n < 0 && errno == EINTR);
  return n;
}

bool wouldHaveWaited() { return errno == EAGAIN || errno == EWOULDBLOCK; }

bool syncToDisk(NativeHandle handle) { return ::fsync(handle) == 0; }

std::string lastErrorReason() { return systemReason(errno); }

FileKind kindOfMode(std::uint32_t mode) {
  return S_ISREG(mode)    ? FileKind::Regular
         : S_ISDIR(mode)  ? FileKind::Directory
         : S_ISFIFO(mode) ? FileKind::Fifo
         : S_ISCHR(mode)  ? FileKind::CharacterDevice
         : S_ISBLK(mode)  ? FileKind::BlockDevice
         : S_ISSOCK(mode) ? FileKind::Socket
                          : FileKind::Other;
}

std::string accessListBytes(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string list(1024, '\0');
  for (;;) {
    const ssize_t size = getxattr(self.c_str(), "system.posix_acl_access", list.data(), list.size());
    if (size >= 0) {
      list.resize(static_cast<size_t>(size));
      return list;
    }
    // A list's value is at most 64 KiB on every file system Linux has.
    if (errno != ERANGE || list.size() >= 1024 * 1024) return {};
    list.resize(list.size() * 4);
  }
}

bool forEachName(int dir, const std::function<bool(std::string_view name)>& take) {
  const FileDescriptor listing(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.isOpen()) return false;
  alignas(dirent64) char batch[32 * 1024];
  for (;;) {
    const ssize_t got = getdents64(listing.get(), batch, sizeof batch);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(batch + at);
      if (!take(entry->d_name)) return true;
      at += entry->d_reclen;
    }
  }
}

bool describeHandle(NativeHandle handle, FileKind& kind, FileIdentity& identity, FileOwnership* ownership) {
  struct stat info;
  if (fstat(handle, &info) != 0) return false;
  if (ownership) {
    *ownership = {static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid),
                  static_cast<std::uint32_t>(info.st_mode)};
  }
  kind = kindOfMode(info.st_mode);
  identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

bool findHole(NativeHandle handle, std::int64_t offset, std::int64_t length, std::int64_t& start, std::int64_t& end) {
  const off_t hole = ::lseek(handle, static_cast<off_t>(offset), SEEK_HOLE);
  if (hole < 0) return false;
  start = hole;
  end = INT64_MAX;
  // The end of the file is where the last hole begins when there is none.
  if (start >= length) return true;
  const off_t data = ::lseek(handle, hole, SEEK_DATA);
  if (data >= 0) {
    end = data;
  } else if (errno != ENXIO) {
    return false;
  }
  return true;
}

size_t cachePageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

void adviseSequentialRead(NativeHandle handle) { posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL); }

namespace {

// cachestat(2), Linux 6.5 on: how many of a range's pages are cached, in one
// call that costs little. Its number is the same on every architecture;
// Debian's headers do not have it yet.
constexpr long kCachestatCall = 451;
struct CachestatRange {
  std::uint64_t offset;
  std::uint64_t length;
};
struct Cachestat {
  std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
};

// How many of the range's pages are cached; -1 where the kernel cannot say.
std::int64_t cachedPageCount(NativeHandle handle, std::int64_t offset, std::int64_t length) {
  CachestatRange range{static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length)};
  Cachestat counts{};
  if (syscall(kCachestatCall, handle, &range, &counts, 0) != 0) return -1;
  return static_cast<std::int64_t>(counts.cached);
}

}  // namespace

std::vector<std::uint8_t> cachedPages(NativeHandle handle, std::int64_t offset, std::int64_t length) {
  const size_t page = cachePageSize();
  const auto size = static_cast<size_t>(length);
  const size_t pages = (size + page - 1) / page;
  // All cached, as on a warm night, or none, as on a cold one: no page need
  // be asked of (mincore() asks each, a few milliseconds a GiB).
  const std::int64_t count = cachedPageCount(handle, offset, length);
  if (count == static_cast<std::int64_t>(pages)) return std::vector<std::uint8_t>(pages, 1);
  if (count == 0) return std::vector<std::uint8_t>(pages, 0);
  // A mapping that is never touched: mincore() asks of it what is cached
  // (readable, as an emulator maps no file for a mapping without access).
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, handle, static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) return {};
  std::vector<std::uint8_t> flags(pages);
  const bool told = mincore(mapped, size, flags.data()) == 0;
  munmap(mapped, size);
  if (!told) return {};
  for (std::uint8_t& flag : flags) flag &= 1;  // the other bits are the kernel's to use
  return flags;
}

void dropCachedPages(NativeHandle handle, std::int64_t offset, std::int64_t length) {
  posix_fadvise(handle, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
}

std::int64_t sizeOfFile(NativeHandle handle) {
  struct stat info;
  return fstat(handle, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

FileDescriptor copyOfStandardInput() { return FileDescriptor(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)); }
FileDescriptor copyOfStandardOutput() { return FileDescriptor(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)); }
bool isTerminal(NativeHandle handle) { return ::isatty(handle) == 1; }
bool runsAsRoot() { return geteuid() == 0; }

std::string currentDirectoryPath() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != nullptr && cwd[0] == '/' ? std::string(cwd) : std::string();
}
std::optional<std::string> utf8FromSystemCodePage(std::string_view) { return std::nullopt; }

}  // namespace quillory
