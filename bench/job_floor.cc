// The floor of a whole small run: what no version of quillory can do without
// (the same 128 KiB preads of the user file, a bulletin of 41 lines written
// under a temporary name, fsynced, renamed over the old one, and the folder
// fsynced), and nothing else. Built static, so that no linking is timed.
//
//   quillory-job-floor        (in a board's folder: BBS/MWORK/USERS.DAT, TOP15.BBS)

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kRecord = 1024;
constexpr size_t kChunk = 128 * kRecord;
alignas(4096) char buffer[kChunk];

std::uint64_t readUsers() {
  const int fd = open("BBS/MWORK/USERS.DAT", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::uint64_t sum = 0;
  for (off_t at = 0;; at += static_cast<off_t>(kChunk)) {
    const ssize_t n = pread(fd, buffer, kChunk, at);
    if (n <= 0) break;
    for (size_t r = 0; r + kRecord <= static_cast<size_t>(n); r += kRecord) sum += static_cast<unsigned char>(buffer[r + 410]);
  }
  close(fd);
  return sum;
}

bool writeBulletin() {
  char text[41 * 113];
  for (size_t line = 0; line < 41; ++line) {
    std::memset(text + line * 113, 'x', 111);
    std::memcpy(text + line * 113 + 111, "\r\n", 2);
  }
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
  if (folder < 0 || fd < 0) return false;
  bool ok = write(fd, text, sizeof text) == static_cast<ssize_t>(sizeof text) && fsync(fd) == 0;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  ok = ok && linkat(AT_FDCWD, self, folder, ".job-floor-temporary", AT_SYMLINK_FOLLOW) == 0;
  close(fd);
  ok = ok && renameat(folder, ".job-floor-temporary", folder, "TOP15.BBS") == 0;
  ok = ok && fsync(folder) == 0;
  close(folder);
  return ok;
}

}  // namespace

int main() {
  const std::uint64_t sum = readUsers();
  if (!writeBulletin()) {
    std::perror("quillory-job-floor");
    return 1;
  }
  // The sum is used, so that the loads stay.
  return sum == 1 ? 3 : 0;
}
