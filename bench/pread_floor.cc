// The floor of a pass over a user file: the same 128 KiB pread calls as
// quillory's, loading one field of each record, and nothing else.
//
//   quillory-pread-floor USERS.DAT

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillory-pread-floor USERS.DAT\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr size_t kRecord = 1024;
  constexpr size_t kChunk = 128 * kRecord;
  std::vector<char> buffer(kChunk);
  std::uint64_t sum = 0;
  for (off_t at = 0;; at += static_cast<off_t>(kChunk)) {
    const ssize_t n = pread(fd, buffer.data(), kChunk, at);
    if (n <= 0) break;
    for (size_t r = 0; r + kRecord <= static_cast<size_t>(n); r += kRecord) {
      std::int16_t calls;
      std::memcpy(&calls, buffer.data() + r + 410, sizeof calls);
      sum += static_cast<std::uint16_t>(calls);
    }
  }
  close(fd);
  // The sum is used, so that the loads stay.
  return sum == 1 ? 3 : 0;
}
