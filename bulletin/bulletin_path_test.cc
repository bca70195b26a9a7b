// The bulletin's path against what another local user, a hostile board
// directory or an unlucky sysop can put there, through the real binary.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>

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
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + path + "\n") << path;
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

std::string refusedLink(const std::string& link) {
  return link + " is a link owned by uid 65534; only links of root or of the running user are followed";
}

// A run that is not root's follows no link of another account's; a root
// run acts as that account, with its rights, and writes nothing it could not.
TEST_F(BulletinPathTest, LinkPlantedByAnotherUserIsNotFollowed) {
  if (!canChangeOwners() || !canRunAsAnotherUser()) GTEST_SKIP() << "needs root to give a link another owner";
  const RunOptions asAnother{.user = unusedIds().user, .group = unusedIds().group};
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
  writeFile(board.dir.file("important.conf"), "keep me");
  fs::create_symlink(board.dir.file("important.conf"), board.dir.path / "TOP15.BBS");
  ASSERT_EQ(lchown(board.bulletinFile().c_str(), kOtherUser, kOtherGroup), 0);
  expectRefused(runWith("TOP15.BBS", asAnother), "TOP15.BBS", "TOP15.BBS: " + refusedLink("TOP15.BBS"));
  const std::string here = shownBoardDirectory(board);
  expectRefused(runWith("TOP15.BBS"), "TOP15.BBS",
                board.dir.file("important.conf") + " (TOP15.BBS): Permission denied" +
                    actingAs(kOtherUser, "who owns the link " + here + "/TOP15.BBS"));
  EXPECT_EQ(readFile(board.dir.file("important.conf")), "keep me");

  // Behind a link of our own, and to a device, the planted link is still refused.
  fs::create_symlink("/dev/tty", board.dir.path / "evil");
  ASSERT_EQ(lchown(board.dir.file("evil").c_str(), kOtherUser, kOtherGroup), 0);
  fs::create_symlink("evil", board.dir.path / "OURS.BBS");
  expectRefused(runWith("OURS.BBS", asAnother), "OURS.BBS", "OURS.BBS: " + refusedLink("evil"));

  // A directory of the board's own account on the way: a root run acts as
  // that account, whose own link is followed with no more rights than the
  // account has, whoever owns the configuration.
  fs::create_directory(board.dir.path / "theirs");
  ASSERT_EQ(chown((board.dir.path / "theirs").c_str(), kOtherUser, kOtherGroup), 0);
  fs::create_symlink("../important.conf", board.dir.path / "theirs" / "TOP15.BBS");
  ASSERT_EQ(lchown((board.dir.path / "theirs" / "TOP15.BBS").c_str(), kOtherUser, kOtherGroup), 0);
  expectRefused(runWith("THEIRS\\TOP15.BBS"), "THEIRS\\TOP15.BBS",
                "theirs/../important.conf (THEIRS\\TOP15.BBS): Permission denied" +
                    actingAs(kOtherUser, "who can change " + here + "/theirs"));
  ASSERT_EQ(chown(board.dir.file("quillory.cfg").c_str(), kOtherUser, kOtherGroup), 0);
  expectRefused(runQuillory(board.dir.path.string()), "THEIRS\\TOP15.BBS",
                "theirs/../important.conf (THEIRS\\TOP15.BBS): Permission denied" + actingAs(kOtherUser));
  EXPECT_EQ(readFile(board.dir.file("important.conf")), "keep me");
}

// A directory on the way that another user replaced by a link of their own
// leads nowhere: not to their file on the output side, nor to a file only
// root may read on the input side.
TEST_F(BulletinPathTest, DirectoryLinksOfAnotherUserAreNotFollowed) {
  if (!canChangeOwners() || !canRunAsAnotherUser()) GTEST_SKIP() << "needs root to give a link another owner";
  const RunOptions asAnother{.user = unusedIds().user, .group = unusedIds().group};
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
  writeFile(board.dir.file("secret"), "root's own");
  ASSERT_EQ(chmod(board.dir.file("secret").c_str(), 0600), 0);
  fs::create_directory(board.dir.path / "elsewhere");
  fs::create_symlink(board.dir.file("secret"), board.dir.path / "elsewhere" / "TOP15.BBS");
  fs::create_symlink(board.dir.path / "elsewhere", board.dir.path / "GEN");
  for (const char* link : {"GEN", "elsewhere/TOP15.BBS"}) {
    ASSERT_EQ(lchown(board.dir.file(link).c_str(), kOtherUser, kOtherGroup), 0);
  }
  expectRefused(runWith("GEN\\TOP15.BBS", asAnother), "GEN\\TOP15.BBS",
                "GEN/TOP15.BBS (GEN\\TOP15.BBS): " + refusedLink("GEN"));
  const std::string here = shownBoardDirectory(board);
  expectRefused(runWith("GEN\\TOP15.BBS"), "GEN\\TOP15.BBS",
                board.dir.file("secret") + " (GEN\\TOP15.BBS): Permission denied" +
                    actingAs(kOtherUser, "who owns the link " + here + "/GEN"));
  EXPECT_EQ(readFile(board.dir.file("secret")), "root's own");

  // The user file's directory swapped for a link to root-only records.
  fs::create_directories(board.dir.path / "private" / "MWORK");
  writeFile(board.dir.file("private/MWORK/USERS.DAT"), UserFileBuilder().addRecord("Secret Name", "", {.calls = 9}).bytes);
  ASSERT_EQ(chmod(board.dir.file("private").c_str(), 0700), 0);
  fs::create_symlink(board.dir.path / "private", board.dir.path / "LINKED");
  ASSERT_EQ(lchown(board.dir.file("LINKED").c_str(), kOtherUser, kOtherGroup), 0);
  board.writeConfig({"LINKED", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
  const RunResult refused = runQuillory(board.dir.path.string(), {}, asAnother);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "quillory: cannot open the user file LINKED/MWORK/USERS.DAT (LINKED\\MWORK\\USERS.DAT): " +
                             refusedLink("LINKED") + "\n");
  const RunResult result = runQuillory(board.dir.path.string());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillory: cannot open the user file LINKED/MWORK/USERS.DAT (LINKED\\MWORK\\USERS.DAT): "
                        "Permission denied" + actingAs(kOtherUser, "who owns the link " + here + "/LINKED") + "\n");
  EXPECT_FALSE(fs::exists(board.bulletinFile()));

  // The same links made by root are followed.
  for (const char* link : {"GEN", "elsewhere/TOP15.BBS", "LINKED"}) ASSERT_EQ(lchown(board.dir.file(link).c_str(), 0, 0), 0);
  EXPECT_EQ(runQuillory(board.dir.path.string()).status, 0);
  EXPECT_NE(readFile(board.bulletinFile()).find("Secret Name"), std::string::npos);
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
  // Should no run have reached the reader, a writer of our own releases it.
  if (result.status != 0) close(open(board.dir.file("FIFO.BBS").c_str(), O_WRONLY | O_NONBLOCK));
  reader.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(received, bulletin());
}

// A reader planted to take nothing holds the run no longer than the
// deadline, shortened here to a second; a descriptor the run was given
// keeps the flags its parent set.
TEST_F(BulletinPathTest, OutputWhoseReaderTakesNothingFailsAtTheDeadline) {
  const RunOptions shortDeadline{.environment = {"QUILLORY_TEST_STALL_SECONDS=1"}};
  ASSERT_EQ(mkfifo(board.dir.file("FIFO.BBS").c_str(), 0600), 0);
  {
    SilentReader reader(board.dir.file("FIFO.BBS"));
    ASSERT_GE(reader.fd, 0);
    const auto start = steady_clock::now();
    expectRefused(runWith("FIFO.BBS", shortDeadline), "FIFO.BBS",
                  "FIFO.BBS: the reader of FIFO FIFO.BBS took nothing for 1 s");
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(20));
  }

  // Standard output, a pipe that the parent made and nobody reads.
  board.writeConfig({"BBS", "/dev/stdout", "", "@X09", "@X0E", "@X0B", "@X0A"});
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[0], F_SETPIPE_SZ, 4096);
  const std::string errPath = board.dir.file("stderr.txt");
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(ends[1], 1) < 0 || dup2(err, 2) < 0 || chdir(board.dir.path.c_str()) != 0) _exit(127);
    putenv(const_cast<char*>("QUILLORY_TEST_STALL_SECONDS=1"));
    executeProgram(QUILLORY_BINARY, {"--quiet"});
  }
  const auto deadline = steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (steady_clock::now() >= deadline) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(readFile(errPath),
            "quillory: cannot write the bulletin /proc/self/fd/1 (/dev/stdout): the reader of FIFO /proc/self/fd/1 "
            "took nothing for 1 s\n");
  EXPECT_EQ(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
  close(ends[0]);
  close(ends[1]);
}

// A terminal that a path names (the board account's own pty, its output
// stopped by XOFF) is another program's reader like a FIFO: it gets the
// deadline, where the console the program was handed does not.
TEST_F(BulletinPathTest, TerminalNamedByAPathGetsTheDeadline) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  const std::string terminal = ttyname(slave);
  const RunResult result = runWith(terminal, {.environment = {"QUILLORY_TEST_STALL_SECONDS=1"}, .timeoutSeconds = 20});
  close(slave);
  close(master);
  expectRefused(result, terminal, terminal + ": device " + terminal + " took nothing for 1 s");
}

// A bulletin's directory that a systemd unit's sandbox keeps read-only (a
// read-only mount, in a mount namespace of the test's own): the reason
// names the drop-in that lets the unit write there.
TEST_F(BulletinPathTest, ReadOnlyDirectoryUnderAUnitNamesTheDropIn) {
  if (!canChangeOwners()) GTEST_SKIP() << "needs root, for a read-only mount in a mount namespace of its own";
  fs::create_directory(board.dir.path / "GEN");
  board.writeConfig({"BBS", "GEN\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
  const std::string gen = (board.dir.path / "GEN").string();
  const std::string errPath = board.dir.file("stderr.txt");
  for (const bool underAUnit : {false, true}) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", gen.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0) {
        _exit(77);
      }
      const pid_t run = fork();
      if (run == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devNull = open("/dev/null", O_WRONLY);
        if (err < 0 || devNull < 0 || dup2(devNull, 1) < 0 || dup2(err, 2) < 0 || chdir(board.dir.path.c_str()) != 0) {
          _exit(127);
        }
        if (underAUnit) putenv(const_cast<char*>("INVOCATION_ID=0123456789abcdef0123456789abcdef"));
        executeProgram(QUILLORY_BINARY, {"--quiet"});
      }
      int status = 0;
      waitpid(run, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 80);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string reason = "quillory: cannot write the bulletin GEN/TOP15.BBS (GEN\\TOP15.BBS): Read-only file system";
    // The unit's instance, escaped as systemd-escape --path does it (a dash
    // as \x2d, each slash but the first as a dash): the scratch folder's
    // path has no other byte to escape.
    std::string instance = fs::canonical(board.dir.path).string().substr(1);
    for (size_t at = 0; (at = instance.find('-', at)) != std::string::npos; at += 4) instance.replace(at, 1, "\\x2d");
    std::replace(instance.begin(), instance.end(), '/', '-');
    EXPECT_EQ(readFile(errPath), underAUnit ? reason + "; the unit may write only where ReadWritePaths= allows: add the "
                                                       "directory of the bulletin in a drop-in (systemctl edit "
                                                       "quillory@" + instance + ".service: [Service], then "
                                                       "ReadWritePaths=)\n"
                                            : reason + "\n");
  }
}

// A watcher of the board's files (inotify, a board's file-change hook) sees
// the old bulletin replaced, never "closed after writing" before the new one
// is there: whether it may be written is asked without opening it.
TEST_F(BulletinPathTest, OldBulletinIsNeverOpenedForWriting) {
  writeFile(board.bulletinFile(), "old");
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  ASSERT_GE(inotify_add_watch(watcher, board.bulletinFile().c_str(), IN_CLOSE_WRITE | IN_MODIFY), 0);
  ASSERT_EQ(runWith("TOP15.BBS").status, 0);
  alignas(inotify_event) char events[4096];
  const ssize_t n = read(watcher, events, sizeof events);
  // Only the watch's end, as the old file goes (IN_IGNORED), may be there.
  for (ssize_t at = 0; at < n;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    EXPECT_EQ(event->mask & (IN_CLOSE_WRITE | IN_MODIFY), 0u) << "the old bulletin was opened for writing";
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  close(watcher);
  EXPECT_EQ(readFile(board.bulletinFile()), bulletin());
}

// A folder that may be entered and written but not listed (mode 0733) has
// only the names as spelled: a new bulletin is created there as written.
TEST_F(BulletinPathTest, FolderThatCannotBeListedTakesTheNameAsSpelled) {
  if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root, and binaries that another user can run (root lists any folder)";
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
  fs::create_directory(board.dir.path / "GEN");
  ASSERT_EQ(chmod(board.dir.file("GEN").c_str(), 0733), 0);
  const RunResult result = runWith("gen\\Top15.bbs", {.user = kOtherUser, .group = kOtherGroup});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(board.dir.file("GEN/Top15.bbs")), bulletin());
}

// An access list that lets the board's account read the bulletin, and the
// user's own attributes, stay with the new bulletin.
TEST_F(BulletinPathTest, AccessListAndAttributesOfTheOldBulletinAreKept) {
  writeFile(board.bulletinFile(), "old");
  ASSERT_EQ(chmod(board.bulletinFile().c_str(), 0640), 0);
  // user::rw-, user:65534:r--, group::r--, mask::r--, other::---, as the kernel stores it.
  std::string acl;
  const auto put = [&](std::uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) acl.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : {std::tuple{1u, 6u, ~0u}, {2u, 4u, kOtherUser}, {4u, 4u, ~0u}, {0x10u, 4u, ~0u},
                                      {0x20u, 0u, ~0u}}) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  const std::string path = board.bulletinFile();
  if (setxattr(path.c_str(), "user.board", "night", 5, 0) != 0 ||
      setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no access lists or user attributes (" << std::strerror(errno) << ")";
  }
  const RunResult result = runWith("TOP15.BBS");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(path), bulletin());
  char value[256];
  const ssize_t user = getxattr(path.c_str(), "user.board", value, sizeof value);
  EXPECT_EQ(std::string(value, static_cast<size_t>(std::max<ssize_t>(user, 0))), "night");
  const ssize_t kept = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  EXPECT_EQ(std::string(value, static_cast<size_t>(std::max<ssize_t>(kept, 0))), acl);
}

// A close that fails once the new bulletin, synced, has been linked in:
// the bulletin is whole and in place, so the run succeeded and says what
// failed after. strace makes that one close fail with EIO.
TEST_F(BulletinPathTest, FailedCloseOfABulletinAlreadyInPlaceIsAWarning) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  if (!std::string(QUILLORY_EMULATOR).empty()) GTEST_SKIP() << "the emulator's own closes would be counted";
#ifdef QUILLORY_SANITIZE_BUILD
  GTEST_SKIP() << "LeakSanitizer ends a traced program with a failure of its own";
#endif
  board.writeStandardConfig();
  const std::string trace = board.dir.file("trace.txt");
  // Which close that is: the first after the new file is linked in.
  std::vector<std::string> counting = {"-f", "-e", "trace=close,linkat", "-o", trace};
  for (const std::string& word : commandFor(QUILLORY_BINARY)) counting.push_back(word);
  ASSERT_EQ(runProgram("strace", board.dir.path.string(), counting).status, 0);
  const std::string calls = readFile(trace);
  const size_t linked = calls.find(" linkat(");
  if (linked == std::string::npos) GTEST_SKIP() << "this file system has no unnamed files to link in";
  size_t closes = 0;
  for (size_t at = calls.find(" close("); at < linked; at = calls.find(" close(", at + 1)) ++closes;
  fs::remove(trace);
  fs::remove(board.bulletinFile());

  std::vector<std::string> failing = {"-f", "-o", "/dev/null", "-e",
                                      "inject=close:error=EIO:when=" + std::to_string(closes + 1)};
  for (const std::string& word : commandFor(QUILLORY_BINARY)) failing.push_back(word);
  const RunResult result = runProgram("strace", board.dir.path.string(), failing);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kBanner));
  EXPECT_EQ(result.err, "quillory: warning: could not close the bulletin TOP15.BBS: Input/output error\n");
  EXPECT_EQ(readFile(board.bulletinFile()), bulletin());
}

// The folder's sync after the rename, which makes the new name durable:
// an I/O error there is a warning of both programs (the file is in place),
// and a file system that cannot sync a folder says nothing.
TEST_F(BulletinPathTest, FailedSyncOfTheFolderIsAWarning) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  if (!std::string(QUILLORY_EMULATOR).empty()) GTEST_SKIP() << "the emulator's own syncs would be counted";
#ifdef QUILLORY_SANITIZE_BUILD
  GTEST_SKIP() << "LeakSanitizer ends a traced program with a failure of its own";
#endif
  board.writeStandardConfig();
  const std::string folder = shownBoardDirectory(board);
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::string file;     // what is written
    std::string warning;  // after the program's name, for EIO
  } programs[] = {
      {QUILLORY_BINARY, {"--quiet"}, "TOP15.BBS",
       "warning: could not sync the folder " + folder + " that holds the bulletin TOP15.BBS: "},
      {QUILLORY_VIEW_BINARY, {"--html", "page.html", "TOP15.BBS"}, "page.html",
       "warning: could not sync the folder " + folder + " that holds the page page.html: "},
  };
  for (const auto& p : programs) {
    for (const char* error : {"EIO", "EINVAL", "EROFS"}) {
      // The second fsync is the folder's, after the file's own.
      std::vector<std::string> failing = {"-f", "-o", "/dev/null", "-e", std::string("inject=fsync:error=") + error + ":when=2"};
      for (const std::string& word : commandFor(p.program)) failing.push_back(word);
      failing.insert(failing.end(), p.args.begin(), p.args.end());
      const RunResult result = runProgram("strace", board.dir.path.string(), failing);
      EXPECT_EQ(result.status, 0) << p.program << " " << error;
      const std::string name = p.program == QUILLORY_BINARY ? "quillory: " : "quillory-view: ";
      EXPECT_EQ(result.err, std::string(error) == "EIO" ? name + p.warning + "Input/output error; it is in place, "
                                                                             "but a crash now could still lose it\n"
                                                        : "")
          << p.program << " " << error;
      EXPECT_TRUE(fs::exists(board.dir.path / p.file)) << p.program << " " << error;
    }
  }
  EXPECT_EQ(readFile(board.bulletinFile()), bulletin());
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
  board.writeConfig({dots + "BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F"});
  const auto start = steady_clock::now();
  const RunResult result = runQuillory(board.dir.path.string());
  EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(result.status, 1);
  // Shown cut to its first 100 bytes, on standard output and standard error.
  const std::string cut = dots.substr(0, 100) + "...";
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + cut + "\n");
  EXPECT_EQ(result.err, "quillory: cannot open the user file " + cut + " (" + cut +
                            "): the path is 400019 bytes long; at most 4096 are allowed\n");
}

// Runs quillory under strace, which holds one system call of the bulletin's
// write for seconds, and sends `signal` meanwhile. Returns how the run ended.
int signalDuringTheWrite(Board& board, const std::string& syscallDelay, int signal, bool waitForTemporary) {
  // The shell's pid file names the program, which it then becomes.
  const int pid = startUnderStrace(board.dir.path.string(), syscallDelay, "/dev/null", "echo $$ > pid.txt; ");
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
  const int status = waitForStatus(pid);
  fs::remove(board.dir.path / "pid.txt");
  return status;
}

TEST_F(BulletinPathTest, SignalsDuringTheWriteLeaveNoTemporaryFile) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  board.writeStandardConfig();
  writeFile(board.bulletinFile(), "the old bulletin");
  // The named moment: the new bulletin is linked in under a temporary name
  // before it replaces the old one.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGXCPU}) {
    signalDuringTheWrite(board, "linkat:delay_exit=3000000", signal, true);
    EXPECT_EQ(entries(board.dir.path), (std::vector<std::string>{"BBS", "TOP15.BBS", "quillory.cfg"})) << signal;
    EXPECT_EQ(readFile(board.bulletinFile()), "the old bulletin") << signal;
  }
  // Before that it has no name at all, so even SIGKILL leaves nothing.
  signalDuringTheWrite(board, "fsync:delay_enter=3000000", SIGKILL, false);
  EXPECT_EQ(entries(board.dir.path), (std::vector<std::string>{"BBS", "TOP15.BBS", "quillory.cfg"}));
  EXPECT_EQ(readFile(board.bulletinFile()), "the old bulletin");
}

// A run that a killed run's temporary file does not disturb, and that
// removes it once it is plainly stale: this machine's, its process gone, and
// older than ten minutes.
TEST_F(BulletinPathTest, StaleTemporaryFilesAreRemovedOthersKept) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  board.writeStandardConfig();
  writeFile(board.bulletinFile(), "the old bulletin");
  signalDuringTheWrite(board, "linkat:delay_exit=3000000", SIGKILL, true);
  std::string left;
  for (const std::string& name : entries(board.dir.path)) {
    if (name.starts_with(".quillory-")) left = name;
  }
  ASSERT_FALSE(left.empty()) << "the killed run left no temporary file";
  ASSERT_EQ(left[18], '-') << left;  // ".quillory-", eight digits of the machine, "-PID-N"
  const std::string tag = left.substr(10, 8);
  std::string otherTag = tag;
  otherTag[0] = tag[0] == '0' ? '1' : '0';
  const std::string otherMachine = ".quillory-" + otherTag + left.substr(18);
  const std::string running = ".quillory-" + tag + "-" + std::to_string(getpid()) + "-0";
  writeFile(board.dir.file(otherMachine), "");
  writeFile(board.dir.file(running), "");

  // Fresh, it may be another run's: kept.
  ASSERT_EQ(runWith("TOP15.BBS").status, 0);
  EXPECT_TRUE(fs::exists(board.dir.path / left));
  // Eleven minutes old: removed, but not another machine's nor one whose process runs.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(11);
  for (const std::string& name : {left, otherMachine, running}) fs::last_write_time(board.dir.path / name, old);
  ASSERT_EQ(runWith("TOP15.BBS").status, 0);
  EXPECT_FALSE(fs::exists(board.dir.path / left));
  EXPECT_TRUE(fs::exists(board.dir.path / otherMachine));
  EXPECT_TRUE(fs::exists(board.dir.path / running));
  EXPECT_EQ(readFile(board.bulletinFile()), bulletin());
}

// Runs `argv` in `dir` with its output thrown away; ends it after `seconds`.
// Returns its exit status, or -1 when it did not exit by itself.
int runBounded(const std::vector<std::string>& argv, const fs::path& dir, int seconds) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    executeProgram(argv[0], {argv.begin() + 1, argv.end()});
  }
  const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another local user swapping two names of a directory they may write, over
// and over, for at most a minute or until stopped.
struct NameSwapper {
  NameSwapper(const fs::path& dir, const std::string& a, const std::string& b) {
    swaps = static_cast<long*>(mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    *swaps = 0;
    pid = fork();
    if (pid == 0) {
      if (setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0) _exit(1);
      const auto end = steady_clock::now() + std::chrono::minutes(1);
      while (steady_clock::now() < end) {
        if (renameat2(AT_FDCWD, (dir / a).c_str(), AT_FDCWD, (dir / b).c_str(), RENAME_EXCHANGE) == 0) ++*swaps;
      }
      _exit(0);
    }
  }
  // Ends the swapping; how many swaps it made.
  long stop() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    return *swaps;
  }
  ~NameSwapper() {
    stop();
    munmap(swaps, sizeof(long));
  }
  pid_t pid = -1;
  long* swaps = nullptr;
};

// Each run holds every lookup and open for a moment (strace's fault
// injection), so that a check of one name and an open of the same name again
// would see two different files.
constexpr int kRaceRuns = 12;
std::vector<std::string> slowedRun() {
  std::vector<std::string> command = {"strace", "-f", "-o", "/dev/null", "-e",
                                      "inject=openat,readlinkat,newfstatat:delay_enter=20000"};
  for (const std::string& word : commandFor(QUILLORY_BINARY)) command.push_back(word);
  return command;
}

// A board directory that every account may write: the configuration is the
// board account's, so the run is that account's, and the victim is a file
// that account may write, behind a link of a third account's that only a
// walk following any link would take.
void setUpSharedBoard(Board& board) {
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0777), 0);
  writeFile(board.dir.file("victim"), "keep me");
  ASSERT_EQ(chown(board.dir.file("victim").c_str(), kOtherUser, kOtherGroup), 0);
  fs::create_symlink(board.dir.file("victim"), board.dir.path / "swap");
  ASSERT_EQ(lchown(board.dir.file("swap").c_str(), unusedIds().thirdUser, unusedIds().group), 0);
  board.writeStandardConfig();
  ASSERT_EQ(chown(board.dir.file("quillory.cfg").c_str(), kOtherUser, kOtherGroup), 0);
}

TEST_F(BulletinPathTest, FifoSwappedForALinkWhileItIsOpenedIsNotFollowed) {
  if (!canChangeOwners()) GTEST_SKIP() << "needs root for a second user";
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  setUpSharedBoard(board);
  ASSERT_EQ(mkfifo(board.bulletinFile().c_str(), 0666), 0);
  // Held open at both ends, so that a writer never waits and never fills it.
  const int fifo = open(board.bulletinFile().c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  NameSwapper swapper(board.dir.path, "TOP15.BBS", "swap");
  int runs = 0;
  for (; runs < kRaceRuns; ++runs) {
    runBounded(slowedRun(), board.dir.path, 60);
    char drain[65536];
    while (read(fifo, drain, sizeof drain) > 0) {
    }
    ASSERT_EQ(readFile(board.dir.file("victim")), "keep me") << "after run " << runs + 1;
  }
  const long swaps = swapper.stop();
  close(fifo);
  std::printf("%d runs against %ld swaps of the FIFO and the link\n", runs, swaps);
  EXPECT_GT(swaps, 0);
}

TEST_F(BulletinPathTest, TrustedLinkSwappedForAnotherUsersLinkIsNotFollowed) {
  if (!canChangeOwners()) GTEST_SKIP() << "needs root for a second user";
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  setUpSharedBoard(board);
  writeFile(board.dir.file("real.bbs"), "old");
  ASSERT_EQ(chown(board.dir.file("real.bbs").c_str(), kOtherUser, kOtherGroup), 0);
  // Root's link: followed for any running user.
  fs::create_symlink("real.bbs", board.dir.path / "TOP15.BBS");
  NameSwapper swapper(board.dir.path, "TOP15.BBS", "swap");
  int runs = 0;
  int written = 0;
  for (; runs < kRaceRuns; ++runs) {
    if (runBounded(slowedRun(), board.dir.path, 60) == 0) ++written;
    ASSERT_EQ(readFile(board.dir.file("victim")), "keep me") << "after run " << runs + 1;
  }
  const long swaps = swapper.stop();
  std::printf("%d runs (%d wrote the bulletin) against %ld swaps of the two links\n", runs, written, swaps);
  EXPECT_GT(swaps, 0);
  if (written > 0) {
    EXPECT_EQ(readFile(board.dir.file("real.bbs")), bulletin());
  }
}

// A bulletin on /dev/stdout goes down the descriptor the run was given: into
// a log opened for appending it is appended, after this run's console text.
TEST_F(BulletinPathTest, StandardOutputIsWrittenNeverReplaced) {
  board.writeStandardConfig();
  ASSERT_EQ(runWith("TOP15.BBS").status, 0);
  const std::string expected = readFile(board.bulletinFile());
  writeFile(board.dir.file("quillory.log"), "an earlier run\n");
  board.writeConfig({"BBS", "/dev/stdout", "", "@X09", "@X0E", "@X0B", "@X0A"});
  const RunResult appended =
      runProgram("/bin/sh", board.dir.path.string(), {"-c", shellCommandFor(QUILLORY_BINARY) + " >> quillory.log"});
  EXPECT_EQ(appended.status, 0) << appended.err;
  EXPECT_EQ(readFile(board.dir.file("quillory.log")), "an earlier run\n" + std::string(kBanner) + expected);

  // Quiet, standard output carries the bulletin alone.
  const RunResult quiet =
      runProgram("/bin/sh", board.dir.path.string(), {"-c", shellCommandFor(QUILLORY_BINARY) + " --quiet | cat"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, expected);

  // A descriptor held open on the user file is still the user file.
  board.writeConfig({"BBS", "/dev/fd/3", "", "@X09", "@X0E", "@X0B", "@X0A"});
  const RunResult refused = runProgram("/bin/sh", board.dir.path.string(),
                                       {"-c", "exec 3< BBS/MWORK/USERS.DAT; exec " + shellCommandFor(QUILLORY_BINARY)});
  expectRefused(refused, "/dev/fd/3", "/dev/fd/3: refusing to write the bulletin over the user file");

  // A number the run was not given, or holds for itself, names nothing.
  expectRefused(runWith("/dev/fd/7"), "/dev/fd/7", "/dev/fd/7: /dev/fd/7 names no descriptor the program was given");

  // Other links of /proc stand for no path that may be walked.
  expectRefused(runWith("/proc/self/cwd/TOP15.BBS"), "/proc/self/cwd/TOP15.BBS",
                "/proc/self/cwd/TOP15.BBS: /proc/self/cwd is a link of /proc that names no file to follow");
}

}  // namespace
}  // namespace quillory
