/*
 * Exercises opening, positioned reads, whole-file reads and the single-pass read against real
 * files, pipes and devices, comparing failure messages word for word. Tests that need FIFOs,
 * descriptor paths or page cache figures are built or run only off Windows, and one about share
 * modes only on it. Files are made in a ScratchDir, opened through openForReading() or
 * readWholeFile(), then changed or read again through separate handles to show what the reader
 * tolerates. The cache test depends on its order: write back, drop, warm, measure, pass, measure.
 */
#include "files/input_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/run_failure.h"
#include "testing/file_calls.h"
#include "testing/scratch_dir.h"

namespace quillory {
namespace {

using testing::failureOf;
using testing::ScratchDir;
using testing::writeFile;

// The reasons of the Windows side are checked in dos_path_test.cc.
TEST(InputFileTest, FailuresGiveTheReason) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a FIFO and /dev/null";
#else
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const std::string at = dir.path.string();
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {at + "/absent.dat", "cannot open the file " + at + "/absent.dat: no entry matching \"absent.dat\" in " + at},
      {at, "cannot open the file " + at + ": Is a directory; it must be a regular file"},
      {at + "/fifo", "cannot open the file " + at + "/fifo: is a FIFO; it must be a regular file"},
      {"/dev/null", "cannot open the file /dev/null: is a character device; it must be a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failureOf([&] { openForReading({c.path}, "the file"); }), c.reason) << c.path;
  }
  // The failed open must not have created the missing file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("absent.dat")));
#endif
}

TEST(InputFileTest, ReadAtPastTheEndGivesZeros) {
  ScratchDir dir;
  // 1124 is one record of 1024 bytes and 100 more, so the read at 1024 meets the end partway.
  writeFile(dir.file("f"), std::string(1124, 'x'));
  InputFile file = openForReading({dir.file("f")}, "the file");
  EXPECT_EQ(fileLength(file), 1124);
  std::string record(1024, '?');
  readAt(file, 1024, record);
  EXPECT_EQ(record, std::string(100, 'x') + std::string(924, '\0'));
  // Nothing is read here, so the fill covers the whole buffer; the x's left in it by the read
  // before would show if it did not.
  readAt(file, 4096, record);
  EXPECT_EQ(record, std::string(1024, '\0'));
  closeFile(file);
}

TEST(InputFileTest, FileThatShrinksAfterOpeningReadsAsZeros) {
  ScratchDir dir;
  writeFile(dir.file("f"), std::string(2048, 'x'));
  InputFile file = openForReading({dir.file("f")}, "the file");
  ASSERT_EQ(fileLength(file), 2048);
  // readAt() goes by what the reads return, not by the length asked for earlier: 1500 - 1024
  // leaves 476 bytes, and the other 548 are filled with zeros.
  std::filesystem::resize_file(dir.path / "f", 1500);
  std::string record(1024, '?');
  readAt(file, 1024, record);
  EXPECT_EQ(record, std::string(476, 'x') + std::string(548, '\0'));
}

TEST(ReadWholeFileTest, RegularFilesAndPipesUpToTheLimit) {
  ScratchDir dir;
  writeFile(dir.file("small"), "abc");
  writeFile(dir.file("limit"), std::string(10, 'x'));
  // One byte over is enough to tell: with a limit of 10 the reader asks for at most 11 bytes, and
  // fails once it holds 11. The file of exactly 10 gets one more read, which finds the end.
  writeFile(dir.file("over"), std::string(11, 'x'));
  EXPECT_EQ(readWholeFile({dir.file("small")}, "the file", 10).bytes, "abc");
  EXPECT_EQ(readWholeFile({dir.file("limit")}, "the file", 10).bytes.size(), 10u);
  EXPECT_EQ(failureOf([&] { readWholeFile({dir.file("over")}, "the file", 10); }),
            "cannot read the file " + dir.file("over") + ": holds more than 10 bytes");
#ifndef _WIN32
  EXPECT_EQ(failureOf([&] { readWholeFile({"/dev/zero"}, "the file", 10); }),
            "cannot read the file /dev/zero: is a character device; it must be a regular file or a pipe");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "piped", 5), 5);
  // The reader goes on until the end of the pipe, which comes only when no write end is open; left
  // open, this one would make the read below wait forever.
  close(fds[1]);
  EXPECT_EQ(readWholeFile({"/proc/self/fd/" + std::to_string(fds[0])}, "the file", 10).bytes, "piped");
  close(fds[0]);
  // A FIFO named by a path is refused unopened: a writer waiting on it is
  // not released (its open without a reader still fails).
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(failureOf([&] { readWholeFile({dir.file("fifo")}, "the file", 10); }),
            "cannot read the file " + dir.file("fifo") +
                ": is a FIFO; it must be a regular file, or a pipe given as one of the program's own descriptors");
  // A non-blocking open for writing fails while a FIFO has no reader, so success here would mean a
  // read end had been left open.
  EXPECT_EQ(open(dir.file("fifo").c_str(), O_WRONLY | O_NONBLOCK), -1);
  // A descriptor the process holds for itself is not one it was given.
  const int own = fcntl(0, F_DUPFD_CLOEXEC, 100);
  // The copy is close-on-exec, unlike the pipe ends above. Descriptor 0 must be open for it to be
  // made.
  ASSERT_GE(own, 0);
  EXPECT_EQ(failureOf([&] { readWholeFile({"/proc/self/fd/" + std::to_string(own)}, "the file", 10); }),
            "cannot open the file /proc/self/fd/" + std::to_string(own) + ": /proc/self/fd/" + std::to_string(own) +
                " names no descriptor the program was given");
  close(own);
#endif
}

#ifndef _WIN32
// A pass that reads a file once leaves the page cache as it found it: the
// pages it brought in go again, those cached before stay.
TEST(InputFileTest, ReadOnceLeavesTheCacheAsItFoundIt) {
  constexpr std::int64_t kMiB = 1024 * 1024;
  constexpr std::int64_t kSize = 40 * kMiB;
  ScratchDir dir;
  writeFile(dir.file("users.dat"), std::string(static_cast<size_t>(kSize), 'u'));
  InputFile file = openForReading({dir.file("users.dat")}, "the file");
  // Linux does not drop pages still waiting to be written, so they go to disk first.
  ASSERT_EQ(fsync(file.fd.get()), 0);
  const auto cachedBytes = [&](std::int64_t from, std::int64_t length) {
    const std::vector<std::uint8_t> pages = cachedPages(file.fd.get(), from, length);
    return static_cast<std::int64_t>(std::count(pages.begin(), pages.end(), 1) * cachePageSize());
  };
  // Cached before the pass: the first 8 MiB, and nothing else. They are read
  // without readahead, which could bring in more after the drop.
  dropCachedPages(file.fd.get(), 0, kSize);
  if (cachedBytes(0, kSize) > kSize / 2) GTEST_SKIP() << "this file system keeps files in memory (tmpfs)";
  {
    // The random-access advice belongs to this open alone, so the pass reads through `file` with
    // its own readahead.
    const int warm = open(dir.file("users.dat").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(warm, 0);
    posix_fadvise(warm, 0, 0, POSIX_FADV_RANDOM);
    std::string part(static_cast<size_t>(8 * kMiB), '\0');
    EXPECT_EQ(pread(warm, part.data(), part.size(), 0), static_cast<ssize_t>(part.size()));
    close(warm);
  }
  dropCachedPages(file.fd.get(), 8 * kMiB, kSize - 8 * kMiB);
  ASSERT_GE(cachedBytes(0, 8 * kMiB), 8 * kMiB * 9 / 10);
  ASSERT_LE(cachedBytes(8 * kMiB, kSize - 8 * kMiB), kMiB);
  ReadOnce pass;
  // 128 KiB divides the 8 MiB window evenly, so no read straddles two windows. The first read
  // already looks at the windows starting at 0, 8, 16, 24 and 32 MiB, which is the whole file.
  std::string chunk(128 * 1024, '\0');
  for (std::int64_t offset = 0; offset < kSize; offset += static_cast<std::int64_t>(chunk.size())) {
    readOnceAt(file, pass, offset, chunk);
    ASSERT_EQ(chunk, std::string(chunk.size(), 'u')) << offset;
  }
  // No later read leaves the window at 32 MiB, so its pages are dropped only here.
  endReadOnce(file, pass);
  EXPECT_GE(cachedBytes(0, 8 * kMiB), 8 * kMiB * 9 / 10);
  EXPECT_LE(cachedBytes(8 * kMiB, kSize - 8 * kMiB), kMiB);
  closeFile(file);
}
#endif

#ifdef _WIN32
using testing::dosPathOf;
using testing::openWith;

// The board keeps its user file open for writing while callers are on.
TEST(InputFileTest, UserFileHeldOpenForWritingIsReadWithoutALock) {
  ScratchDir dir;
  writeFile(dir.file("USERS.DAT"), std::string(2048, 'u'));
  // On Windows an open must share the access that handles already open hold, so the reader has to
  // allow writing or its open would fail.
  const FileDescriptor board = openWith(dir.path / "USERS.DAT", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(board.isOpen());
  InputFile users = openForReading({dosPathOf(dir.path / "USERS.DAT")}, "the user file");
  EXPECT_EQ(fileLength(users), 2048);
  std::string record(1024, '?');
  readAt(users, 1024, record);
  EXPECT_EQ(record, std::string(1024, 'u'));
  // The board may go on writing while it is read.
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(board.get(), "x", 1, &written, nullptr));
  closeFile(users);
}
#endif

}  // namespace
}  // namespace quillory
