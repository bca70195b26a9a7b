#include "files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/run_failure.h"
#include "testing/scratch_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScratchDir;
using testing::writeFile;

size_t entryCount(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

void writeWhole(const std::string& path, std::string_view bytes, std::span<const ProtectedFile> protectedFiles = {}) {
  OutputFile file = openForWriting(path, protectedFiles);
  writeBytes(file, bytes);
  closeFile(file);
}

TEST(OutputFileTest, CreatesANewFile) {
  ScratchDir dir;
  writeWhole(dir.file("new.bbs"), "hello");
  EXPECT_EQ(readFile(dir.file("new.bbs")), "hello");
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, ReplacesALongerFileExactlyAndKeepsItsPermissions) {
  ScratchDir dir;
  writeFile(dir.file("old.bbs"), std::string(10000, 'o'));
  chmod(dir.file("old.bbs").c_str(), 0640);
  writeWhole(dir.file("old.bbs"), "new");
  EXPECT_EQ(readFile(dir.file("old.bbs")), "new");
  struct stat info;
  ASSERT_EQ(stat(dir.file("old.bbs").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, TargetStaysUntouchedUntilTheClose) {
  ScratchDir dir;
  writeFile(dir.file("old.bbs"), "old");
  {
    OutputFile file = openForWriting(dir.file("old.bbs"), {});
    writeBytes(file, "half of the new");
    EXPECT_EQ(readFile(dir.file("old.bbs")), "old");
  }  // dropped without closeFile, as after a failure
  EXPECT_EQ(readFile(dir.file("old.bbs")), "old");
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, SymbolicLinkIsKeptAndItsFileReplaced) {
  ScratchDir dir;
  fs::create_directory(dir.path / "real");
  writeFile(dir.file("real/top.bbs"), "old");
  fs::create_symlink("real/top.bbs", dir.path / "link.bbs");
  writeWhole(dir.file("link.bbs"), "new");
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.bbs"));
  EXPECT_EQ(readFile(dir.file("real/top.bbs")), "new");
  EXPECT_EQ(entryCount(dir.path / "real"), 1u);
}

TEST(OutputFileTest, RefusesWhatCannotBeWrittenAndLeavesNothing) {
  ScratchDir dir;
  fs::create_directory(dir.path / "sub");
  EXPECT_THROW(openForWriting(dir.file("missing/top.bbs"), {}), RunFailure);
  EXPECT_THROW(openForWriting(dir.file("sub"), {}), RunFailure);
  EXPECT_THROW(openForWriting("", {}), RunFailure);
  EXPECT_EQ(entryCount(dir.path), 1u);
  EXPECT_EQ(entryCount(dir.path / "sub"), 0u);
}

TEST(OutputFileTest, ReadOnlyFileFailsForAnyoneWhoMayNotWriteIt) {
  ScratchDir dir;
  writeFile(dir.file("ro.bbs"), "old");
  chmod(dir.file("ro.bbs").c_str(), 0444);
  const bool mayWrite = access(dir.file("ro.bbs").c_str(), W_OK) == 0;  // root may
  if (mayWrite) {
    writeWhole(dir.file("ro.bbs"), "new");
    EXPECT_EQ(readFile(dir.file("ro.bbs")), "new");
  } else {
    EXPECT_THROW(openForWriting(dir.file("ro.bbs"), {}), RunFailure);
    EXPECT_EQ(readFile(dir.file("ro.bbs")), "old");
  }
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, RefusesAnUntouchableFileThroughAnyPath) {
  ScratchDir dir;
  writeFile(dir.file("users.dat"), "data");
  fs::create_symlink("users.dat", dir.path / "link");
  fs::create_hard_link(dir.path / "users.dat", dir.path / "hard");
  struct stat info;
  ASSERT_EQ(stat(dir.file("users.dat").c_str(), &info), 0);
  const ProtectedFile users{{info.st_dev, info.st_ino}, "the user file"};
  for (const char* name : {"users.dat", "USERS.DAT", "link", "hard"}) {
    EXPECT_THROW(openForWriting(dir.file(name), {&users, 1}), RunFailure) << name;
  }
  EXPECT_EQ(readFile(dir.file("users.dat")), "data");
}

TEST(OutputFileTest, DevicesAndPipesAreWrittenDirectly) {
  writeWhole("/dev/null", "bytes");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A link to a pipe, as /dev/stdout is when the output is piped.
  writeWhole("/proc/self/fd/" + std::to_string(fds[1]), "through the pipe");
  close(fds[1]);
  char buffer[64];
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), "through the pipe");
}

}  // namespace
}  // namespace quillory
