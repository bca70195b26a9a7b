// The bulletin's path against what another local user, a hostile board
// directory or an unlucky sysop can put there, through the real binary.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "testing/board.h"
#include "testing/expected_bulletin.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;
using std::chrono::steady_clock;

class BulletinPathTest : public ::testing::Test {
 protected:
  void SetUp() override { board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes); }

  RunResult runWith(const std::string& bulletinPath, const RunOptions& options = {}) {
    board.writeConfig({"BBS", bulletinPath, "", "@X09", "@X0E", "@X0B", "@X0A"});
    return runQuillory(board.dir.path.string(), {}, options);
  }
  void expectRefused(const RunResult& result, const std::string& path, const std::string& reason) {
    EXPECT_EQ(result.status, 1) << path;
    EXPECT_EQ(result.out, std::string(kBanner) + "\\File Not Found - " + path + "\n") << path;
    EXPECT_EQ(result.err, "quillory: cannot write the bulletin " + reason + "\n") << path;
  }
  std::vector<std::string> entries(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string bulletin() const { return expectedBulletin({}, {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}); }

  Board board;
};

TEST_F(BulletinPathTest, LinkPlantedByAnotherUserIsNotFollowed) {
  if (!canChangeOwners()) GTEST_SKIP() << "needs root to give a link another owner";
  writeFile(board.dir.file("important.conf"), "keep me");
  fs::create_symlink(board.dir.file("important.conf"), board.dir.path / "TOP15.BBS");
  ASSERT_EQ(lchown(board.bulletinFile().c_str(), kOtherUser, kOtherGroup), 0);
  expectRefused(runWith("TOP15.BBS"), "TOP15.BBS",
                "TOP15.BBS: refusing to follow a symbolic link owned by uid 65534, which is neither this user "
                "(uid 0) nor the owner of its directory (uid 0)");
  EXPECT_EQ(readFile(board.dir.file("important.conf")), "keep me");

  // Behind a link of our own, and to a device, the planted link is still refused.
  fs::create_symlink("/dev/tty", board.dir.path / "evil");
  ASSERT_EQ(lchown(board.dir.file("evil").c_str(), kOtherUser, kOtherGroup), 0);
  fs::create_symlink("evil", board.dir.path / "OURS.BBS");
  expectRefused(runWith("OURS.BBS"), "OURS.BBS",
                "evil (OURS.BBS): refusing to follow a symbolic link owned by uid 65534, which is neither this user "
                "(uid 0) nor the owner of its directory (uid 0)");

  // The same link in a directory that its owner owns is the owner's to make.
  fs::create_directory(board.dir.path / "theirs");
  ASSERT_EQ(chown((board.dir.path / "theirs").c_str(), kOtherUser, kOtherGroup), 0);
  fs::create_symlink("../important.conf", board.dir.path / "theirs" / "TOP15.BBS");
  ASSERT_EQ(lchown((board.dir.path / "theirs" / "TOP15.BBS").c_str(), kOtherUser, kOtherGroup), 0);
  EXPECT_EQ(runWith("THEIRS\\TOP15.BBS").status, 0);
  EXPECT_EQ(readFile(board.dir.file("important.conf")), bulletin());
}

TEST_F(BulletinPathTest, ChainsOfOurOwnLinksAreFollowedToTheFile) {
  fs::create_directory(board.dir.path / "real");
  writeFile(board.dir.file("real/top.bbs"), "old");
  fs::create_symlink("real/top.bbs", board.dir.path / "one");
  fs::create_symlink("one", board.dir.path / "TOP15.BBS");
  ASSERT_EQ(runWith("TOP15.BBS").status, 0);
  EXPECT_TRUE(fs::is_symlink(board.dir.path / "TOP15.BBS"));
  EXPECT_EQ(readFile(board.dir.file("real/top.bbs")), bulletin());
  EXPECT_EQ(entries(board.dir.path / "real"), std::vector<std::string>{"top.bbs"});
}

TEST_F(BulletinPathTest, DevicesAndSocketsAreNotReplaced) {
  // A link to /dev/null is written directly and the link stays.
  fs::create_symlink("/dev/null", board.dir.path / "NULL.BBS");
  const RunResult toNull = runWith("NULL.BBS");
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  EXPECT_TRUE(fs::is_symlink(board.dir.path / "NULL.BBS"));

  const std::string socketPath = board.dir.file("SOCKET.BBS");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  expectRefused(runWith("SOCKET.BBS"), "SOCKET.BBS",
                "SOCKET.BBS: is a socket; the bulletin must be a regular file, a FIFO or a character device");
  close(listener);

  if (mknod(board.dir.file("disk").c_str(), S_IFBLK | 0600, makedev(7, 200)) != 0) {
    GTEST_SKIP() << "cannot make a block device node here";
  }
  fs::create_symlink("disk", board.dir.path / "DISK.BBS");
  expectRefused(runWith("DISK.BBS"), "DISK.BBS",
                "disk (DISK.BBS): is a block device; the bulletin must be a regular file, a FIFO or a character device");
  EXPECT_TRUE(fs::is_block_file(board.dir.path / "disk"));
}

TEST_F(BulletinPathTest, FifoWithoutAReaderFailsAtOnceAndWithOneIsWritten) {
  ASSERT_EQ(mkfifo(board.dir.file("FIFO.BBS").c_str(), 0600), 0);
  const auto start = steady_clock::now();
  expectRefused(runWith("FIFO.BBS"), "FIFO.BBS", "FIFO.BBS: is a FIFO that no program reads");
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));

  std::string received;
  std::thread reader([&] {
    const int fd = open(board.dir.file("FIFO.BBS").c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
    close(fd);
  });
  // The run may start before the reader has opened its end; it then fails, and runs again.
  RunResult result;
  for (int attempt = 0; attempt < 100 && (result = runWith("FIFO.BBS")).status != 0; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  reader.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(received, bulletin());
}

TEST_F(BulletinPathTest, ReplacedBulletinKeepsModeOwnerAndGroup) {
  if (!canChangeOwners()) GTEST_SKIP() << "needs root to give the bulletin another owner";
  writeFile(board.bulletinFile(), "old");
  ASSERT_EQ(chown(board.bulletinFile().c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(chmod(board.bulletinFile().c_str(), 0640), 0);
  ASSERT_EQ(runWith("TOP15.BBS").status, 0);
  struct stat info;
  ASSERT_EQ(stat(board.bulletinFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kOtherUser);
  EXPECT_EQ(info.st_gid, kOtherGroup);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(board.bulletinFile()), bulletin());
}

// A user who may replace the bulletin but not give it back its owner keeps
// its group where it belongs to the group, and says so where it does not.
TEST_F(BulletinPathTest, GroupKeptWhereTheOwnerCannotBe) {
  if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root, and binaries that another user can run";
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0777), 0);
  for (const gid_t group : {kOtherGroup, gid_t{0}}) {
    writeFile(board.bulletinFile(), "old");
    ASSERT_EQ(chown(board.bulletinFile().c_str(), 0, group), 0);
    ASSERT_EQ(chmod(board.bulletinFile().c_str(), 0666), 0);
    const RunResult result = runWith("TOP15.BBS", {.user = kOtherUser, .group = kOtherGroup});
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat info;
    ASSERT_EQ(stat(board.bulletinFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherGroup);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(result.err, group == kOtherGroup ? ""
                                               : "quillory: warning: could not keep the group (gid 0) of the bulletin "
                                                 "TOP15.BBS: Operation not permitted\n");
  }
}

TEST_F(BulletinPathTest, LongBulletinNamesLeaveNothingBehind) {
  const std::string name(250, 'b');
  ASSERT_EQ(runWith(name).status, 0);
  writeFile(board.dir.file(name), "old");
  ASSERT_EQ(runWith(name).status, 0);
  EXPECT_EQ(readFile(board.dir.file(name)), bulletin());
  EXPECT_EQ(entries(board.dir.path), (std::vector<std::string>{"BBS", name, "quillory.cfg"}));
}

TEST_F(BulletinPathTest, HugePathFailsAtOnce) {
  std::string dots;
  while (dots.size() < 400000) dots += "./";
  board.writeConfig({dots + "BBS", "TOP15.BBS", "", "", "", "", ""});
  const auto start = steady_clock::now();
  const RunResult result = runQuillory(board.dir.path.string());
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.ends_with("): the path is 400019 bytes long; at most 4096 are allowed\n")) << result.err.substr(result.err.size() - 100);
}

// Runs quillory under strace, which holds one system call of the bulletin's
// write for seconds, and sends `signal` meanwhile. Returns how the run ended.
int signalDuringTheWrite(Board& board, const std::string& syscallDelay, int signal, bool waitForTemporary) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(board.dir.path.c_str()) != 0) _exit(127);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    // The shell's pid file names the program, which it then becomes.
    execlp("strace", "strace", "-f", "-o", "/dev/null", "-e", ("inject=" + syscallDelay).c_str(), "sh", "-c",
           ("echo $$ > pid.txt; exec " + std::string(QUILLORY_BINARY)).c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = steady_clock::now() + std::chrono::seconds(20);
  const auto temporaryExists = [&] {
    for (const auto& e : fs::directory_iterator(board.dir.path)) {
      if (e.path().filename().string().starts_with(".quillory-")) return true;
    }
    return false;
  };
  while (steady_clock::now() < deadline && !(fs::exists(board.dir.path / "pid.txt") && fs::file_size(board.dir.path / "pid.txt") > 0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const pid_t program = std::stoi(readFile(board.dir.file("pid.txt")));
  if (waitForTemporary) {
    while (steady_clock::now() < deadline && !temporaryExists()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  kill(program, signal);
  int status = 0;
  waitpid(pid, &status, 0);
  fs::remove(board.dir.path / "pid.txt");
  return status;
}

TEST_F(BulletinPathTest, SignalsDuringTheWriteLeaveNoTemporaryFile) {
  if (system("strace -o /dev/null true > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not available";
  board.writeStandardConfig();
  writeFile(board.bulletinFile(), "the old bulletin");
  // The named moment: the new bulletin is linked in under a temporary name
  // before it replaces the old one.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    signalDuringTheWrite(board, "linkat:delay_exit=3000000", signal, true);
    EXPECT_EQ(entries(board.dir.path), (std::vector<std::string>{"BBS", "TOP15.BBS", "quillory.cfg"})) << signal;
    EXPECT_EQ(readFile(board.bulletinFile()), "the old bulletin") << signal;
  }
  // Before that it has no name at all, so even SIGKILL leaves nothing.
  signalDuringTheWrite(board, "fsync:delay_enter=3000000", SIGKILL, false);
  EXPECT_EQ(entries(board.dir.path), (std::vector<std::string>{"BBS", "TOP15.BBS", "quillory.cfg"}));
  EXPECT_EQ(readFile(board.bulletinFile()), "the old bulletin");
}

}  // namespace
}  // namespace quillory
