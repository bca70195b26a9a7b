/*
 * Exercises opening, writing and closing an output on real files in scratch folders, then checks
 * the bytes, the permissions and the number of folder entries. That count is what shows a
 * temporary file left behind, after a success as well as after a refusal. Protected files are
 * identified through a handle opened for reading, so that other names of the same file are refused
 * too. A table at the end checks how paths are escaped into systemd instance names.
 */
#include "files/output_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/run_failure.h"
#include "files/file_seam.h"
#include "files/input_file.h"
#include "testing/file_calls.h"
#include "testing/scratch_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::kOnWindows;
using testing::ScratchDir;
using testing::writeWhole;
using testing::writeFile;
using testing::entryCount;

TEST(OutputFileTest, CreatesANewFile) {
  ScratchDir dir;
  writeWhole(dir.file("new.bbs"), "hello");
  EXPECT_EQ(readFile(dir.file("new.bbs")), "hello");
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, ReplacesALongerFileExactlyAndKeepsItsPermissions) {
  ScratchDir dir;
  // The old file has 10000 bytes and the new one 3, so a target overwritten without being cut
  // short would keep a tail of 'o' and fail the comparison.
  writeFile(dir.file("old.bbs"), std::string(10000, 'o'));
  // Windows keeps attributes and permissions through ReplaceFileW; POSIX
  // mode bits are checked here.
  const fs::perms mode = kOnWindows ? fs::status(dir.path / "old.bbs").permissions()
                                    : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  // On POSIX this is 0640, unlike the 0600 a replacement is created with, so the check below fails
  // unless the old bits are copied.
  fs::permissions(dir.path / "old.bbs", mode);
  writeWhole(dir.file("old.bbs"), "new");
  EXPECT_EQ(readFile(dir.file("old.bbs")), "new");
  EXPECT_EQ(fs::status(dir.path / "old.bbs").permissions(), mode);
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, TargetStaysUntouchedUntilTheClose) {
  ScratchDir dir;
  writeFile(dir.file("old.bbs"), "old");
  {
    // The braces end the life of `file` with its replacement unfinished: its destruction has to
    // take the temporary file away.
    OutputFile file = openForWriting({dir.file("old.bbs")}, "the bulletin", {});
    writeBytes(file, "half of the new");
    EXPECT_EQ(readFile(dir.file("old.bbs")), "old");
  }  // dropped without closeFile, as after a failure
  EXPECT_EQ(readFile(dir.file("old.bbs")), "old");
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, SymbolicLinkIsKeptAndItsFileReplaced) {
  if (kOnWindows) GTEST_SKIP() << "needs symbolic links, which Windows gives only to administrators";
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
  EXPECT_THROW(openForWriting({dir.file("missing/top.bbs")}, "the bulletin", {}), RunFailure);
  EXPECT_THROW(openForWriting({dir.file("sub")}, "the bulletin", {}), RunFailure);
  EXPECT_THROW(openForWriting({""}, "the bulletin", {}), RunFailure);
  // The one entry is `sub` itself, so neither the missing folder nor a temporary file was made.
  EXPECT_EQ(entryCount(dir.path), 1u);
  EXPECT_EQ(entryCount(dir.path / "sub"), 0u);
}

TEST(OutputFileTest, ReadOnlyFileFailsForAnyoneWhoMayNotWriteIt) {
  ScratchDir dir;
  writeFile(dir.file("ro.bbs"), "old");
  fs::permissions(dir.path / "ro.bbs", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root may write it anyway, as on the board itself; Windows refuses everyone.
  const bool mayWrite = !kOnWindows && std::ofstream(dir.path / "ro.bbs", std::ios::app).is_open();
  if (mayWrite) {
    writeWhole(dir.file("ro.bbs"), "new");
    EXPECT_EQ(readFile(dir.file("ro.bbs")), "new");
  } else {
    EXPECT_THROW(openForWriting({dir.file("ro.bbs")}, "the bulletin", {}), RunFailure);
    EXPECT_EQ(readFile(dir.file("ro.bbs")), "old");
  }
  // Windows does not delete a read-only file, so the write permission is given back for whatever
  // clears the folder.
  fs::permissions(dir.path / "ro.bbs", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, RefusesAnUntouchableFileThroughAnyPath) {
  ScratchDir dir;
  writeFile(dir.file("users.dat"), "data");
  fs::create_hard_link(dir.path / "users.dat", dir.path / "hard");
  // On a case-sensitive file system USERS.DAT still has to lead to users.dat: taken as a new name
  // it would be created, and no exception would come.
  std::vector<std::string> names = {"users.dat", "USERS.DAT", "hard"};
  if (!kOnWindows) {
    fs::create_symlink("users.dat", dir.path / "link");
    names.push_back("link");
  }
  const InputFile opened = openForReading({dir.file("users.dat")}, "the user file");
  const ProtectedFile users{opened.identity, "the user file"};
  for (const std::string& name : names) {
    EXPECT_THROW(openForWriting({dir.file(name)}, "the bulletin", {&users, 1}), RunFailure) << name;
  }
  EXPECT_EQ(readFile(dir.file("users.dat")), "data");
}

// A pipe, a console or a device has no identity to compare (Windows gives
// every such handle the same empty one): none of them is a protected file.
TEST(OutputFileTest, HandlesWithoutAnIdentityAreNoProtectedFile) {
  OutputFile page;
  page.role = "the page";
  const ProtectedFile shown{FileIdentity{}, "the bulletin it shows"};
  EXPECT_NO_THROW(checkNotProtected(page, FileIdentity{}, {&shown, 1}));
  // An equal identity that is not empty still has to be refused, so the test cannot be passed by
  // leaving out the comparison.
  const ProtectedFile users{FileIdentity{7, 42}, "the user file"};
  EXPECT_THROW(checkNotProtected(page, FileIdentity{7, 42}, {&users, 1}), RunFailure);
}

TEST(OutputFileTest, DevicesAndPipesAreWrittenDirectly) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/null and pipes; NUL is checked in dos_path_test.cc";
#else
  writeWhole("/dev/null", "bytes");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A link to a pipe, as /dev/stdout is when the output is piped.
  writeWhole("/proc/self/fd/" + std::to_string(fds[1]), "through the pipe");
  // Closed before the read, so that a write that brought nothing shows as end of file, with n at
  // 0, instead of a read that waits forever. The 16 bytes fit in the pipe, so writing them first
  // needs no reader at work.
  close(fds[1]);
  char buffer[64];
  const ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))), "through the pipe");
#endif
}

#ifdef _WIN32
using testing::dosPathOf;
using testing::openWith;
using testing::failureOf;

// A caller being shown the old bulletin holds it open; the new one waits for
// it a little, then gives up with the old one whole.
TEST(OutputFileTest, BulletinHeldOpenByAReader) {
  ScratchDir dir;
  const std::string bulletin = dosPathOf(dir.path / "TOP15.BBS");
  writeFile(dir.file("TOP15.BBS"), "old");
  {
    // Shares reading but not deletion, which the replacement needs, so this handle blocks it for
    // as long as it is open.
    const FileDescriptor reader = openWith(dir.path / "TOP15.BBS", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.isOpen());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(failureOf([&] { writeWhole(bulletin, "new"); }), "(no failure)");
    // Ten tries with 100 ms between them pause for 0.9 s in all; the bound leaves room for a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(readFile(dir.file("TOP15.BBS")), "old");
    EXPECT_EQ(entryCount(dir.path), 1u);
  }
  // One that lets go soon is waited for.
  std::thread shortReader([&] {
    const FileDescriptor reader = openWith(dir.path / "TOP15.BBS", GENERIC_READ, FILE_SHARE_READ);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  // Gives the thread time to open the file first. About 250 ms of its 300 ms are then left, so
  // tries at 0, 100 and 200 ms find the file held and one near 300 ms can succeed.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string failure = failureOf([&] { writeWhole(bulletin, "new"); });
  shortReader.join();
  EXPECT_EQ(failure, "(no failure)");
  EXPECT_EQ(readFile(dir.file("TOP15.BBS")), "new");
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(OutputFileTest, ProtectedFilesAreRefusedThroughAnyPath) {
  ScratchDir dir;
  writeFile(dir.file("USERS.DAT"), "data");
  const InputFile users = openForReading({dosPathOf(dir.path / "USERS.DAT")}, "the user file");
  const ProtectedFile protectedFile{users.identity, "the user file"};
  for (const char* name : {"USERS.DAT", "users.dat"}) {
    // The words of the refusal are checked, since a failure for some other reason would leave
    // USERS.DAT unchanged too.
    EXPECT_NE(failureOf([&] { writeWhole(dosPathOf(dir.path) + "\\" + name, "x", {&protectedFile, 1}); })
                  .find("refusing to write the bulletin over the user file"),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(readFile(dir.file("USERS.DAT")), "data");
}
#endif

// As systemd-escape --path names the instance of a board's directory.
TEST(SystemdEscapedPathTest, InstanceNamesOfPaths) {
  // Slashes between parts become '-', so a '-' inside a name is escaped to stay distinct. Doubled
  // and trailing slashes add nothing. A dot is escaped only at the start of the whole result,
  // which is why /srv/.bbs keeps its dot and /.bbs does not. Bytes beyond ASCII are escaped one by
  // one, so a two-byte UTF-8 letter gives two escapes.
  const struct {
    std::string path;
    std::string instance;
  } cases[] = {
      {"/srv/bbs", "srv-bbs"},
      {"/home/sysop/dos/BBS", "home-sysop-dos-BBS"},
      {"/srv//bbs/", "srv-bbs"},
      {"/", "-"},
      {"/srv/my bbs", "srv-my\\x20bbs"},
      {"/srv/top-15", "srv-top\\x2d15"},
      {"/srv/.bbs", "srv-.bbs"},
      {"/.bbs", "\\x2ebbs"},
      {"/srv/b\xC3\xBC", "srv-b\\xc3\\xbc"},
  };
  for (const auto& c : cases) EXPECT_EQ(systemdEscapedPath(c.path), c.instance) << c.path;
}

}  // namespace
}  // namespace quillory
