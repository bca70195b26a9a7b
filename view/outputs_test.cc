// What quillory-view's outputs may lead to, through the real binary: each is
// replaced whole as the bulletin is, or written to what is already there,
// and never lets another user steer where the bytes go.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "testing/board.h"
#include "view/html_view.h"
#include "view/png_view.h"

namespace quillory::view {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;
using std::chrono::steady_clock;

constexpr std::string_view kBulletin = "@CLS@@X1EHello\r\n@X0Fthere\r\n";

class ViewOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir.file("b.bbs"), std::string(kBulletin)); }
  RunResult view(const std::vector<std::string>& args) { return runProgram(QUILLORY_VIEW_BINARY, dir.path.string(), args); }
  std::string page() const { return htmlPage(kBulletin, "b.bbs"); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  ScratchDir dir;
};

TEST_F(ViewOutputTest, DashIsStandardOutputAndStandardInput) {
  const RunResult toStdout = view({"--html", "-", "b.bbs"});
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out, page());
  EXPECT_EQ(entries(), std::vector<std::string>{"b.bbs"});

  const RunResult fromStdin =
      runProgram("/bin/sh", dir.path.string(), {"-c", shellCommandFor(QUILLORY_VIEW_BINARY) + " --html - - < b.bbs"});
  EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, htmlPage(kBulletin, "Bulletin"));

  // Through a link to /proc/self/fd/1, as /dev/stdout is (one of the
  // scratch folder's, so that a faulty build can replace nothing of the
  // system's), a pipe gets the page and the link stays.
  fs::create_symlink("/proc/self/fd/1", dir.path / "stdout");
  const RunResult throughPipe = runProgram(
      "/bin/sh", dir.path.string(), {"-c", shellCommandFor(QUILLORY_VIEW_BINARY) + " --html stdout b.bbs | cat"});
  EXPECT_EQ(throughPipe.out, page()) << throughPipe.err;
  EXPECT_TRUE(fs::is_symlink(dir.path / "stdout"));

  if (!pngAvailable()) return;
  const RunResult picture = view({"--png", "-", "b.bbs"});
  EXPECT_EQ(picture.status, 0) << picture.err;
  EXPECT_TRUE(picture.out.starts_with("\x89PNG\r\n\x1a\n"));
  // A picture is no text for a terminal.
  const RunResult onTerminal = runOnTerminal(QUILLORY_VIEW_BINARY, dir.path.string(), {"--png", "-", "b.bbs"});
  EXPECT_EQ(onTerminal.status, 1);
  EXPECT_EQ(onTerminal.out, "quillory-view: refusing to write the picture to a terminal\r\n");
}

TEST_F(ViewOutputTest, SocketAsStandardOutputGetsThePage) {
  fs::create_symlink("/proc/self/fd/1", dir.path / "stdout");
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    if (dup2(ends[1], 1) < 0 || chdir(dir.path.c_str()) != 0) _exit(127);
    executeProgram(QUILLORY_VIEW_BINARY, {"--html", "stdout", "b.bbs"});
  }
  close(ends[1]);
  std::string received;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(received, page());
}

TEST_F(ViewOutputTest, DevicesFifosAndOurOwnLinksAreWrittenNotReplaced) {
  // A FIFO with a reader gets the page and stays a FIFO.
  ASSERT_EQ(mkfifo(dir.file("page.fifo").c_str(), 0600), 0);
  const int fifo = open(dir.file("page.fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  EXPECT_EQ(view({"--html", "page.fifo", "b.bbs"}).status, 0);
  std::string received;
  char buffer[65536];
  for (ssize_t n; (n = read(fifo, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
  close(fifo);
  EXPECT_EQ(received, page());
  EXPECT_TRUE(fs::is_fifo(dir.path / "page.fifo"));

  // One whose reader takes nothing fails at the deadline (shortened here),
  // and a FIFO named as the bulletin shown is refused unopened.
  {
    SilentReader reader(dir.file("page.fifo"));
    ASSERT_GE(reader.fd, 0);
    const RunResult stalled = runProgram(QUILLORY_VIEW_BINARY, dir.path.string(), {"--html", "page.fifo", "b.bbs"},
                                         {.environment = {"QUILLORY_TEST_STALL_SECONDS=1"}});
    EXPECT_EQ(stalled.status, 1);
    EXPECT_EQ(stalled.err, "quillory-view: cannot write the page page.fifo: the reader of FIFO page.fifo took nothing "
                           "for 1 s\n");
  }
  const RunResult fifoShown = view({"page.fifo"});
  EXPECT_EQ(fifoShown.status, 1);
  EXPECT_EQ(fifoShown.err, "quillory-view: cannot read the bulletin page.fifo: is a FIFO; it must be a regular file, "
                           "or a pipe given as one of the program's own descriptors\n");

  // A link of our own is kept and the file it names replaced.
  writeFile(dir.file("real.html"), "old");
  fs::create_symlink("real.html", dir.path / "mine.html");
  EXPECT_EQ(view({"--html", "mine.html", "b.bbs"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path / "mine.html"));
  EXPECT_EQ(readFile(dir.file("real.html")), page());

  // A device node, as /dev/null is, stays one.
  if (mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (needs root)";
  }
  const RunResult toNull = view({"--html", "null", "b.bbs"});
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  EXPECT_TRUE(fs::is_character_file(dir.path / "null"));
}

// A reader that takes a little now and then cannot hold the viewer for
// long: the whole page has a deadline of its own (the stall's, shortened
// here, and a second for each 64 KiB).
TEST_F(ViewOutputTest, TricklingReaderFailsAtTheWholeWritesDeadline) {
  std::string bulletin;
  for (int line = 0; line < 300; ++line) bulletin += "@X1EHello @X0Fthere, line " + std::to_string(line) + "\r\n";
  writeFile(dir.file("top15.bbs"), bulletin);
  const std::string html = htmlPage(bulletin, "top15.bbs");
  ASSERT_GT(html.size(), 3u * 4096);
  ASSERT_EQ(mkfifo(dir.file("page.fifo").c_str(), 0600), 0);
  // Open before the viewer starts, so that it finds a reader.
  const int fd = open(dir.file("page.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  fcntl(fd, F_SETPIPE_SZ, 4096);
  const pid_t reader = fork();
  if (reader == 0) {
    char chunk[4096];
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      if (read(fd, chunk, sizeof chunk) == 0) break;
    }
    _exit(0);
  }
  close(fd);
  const RunResult result = runProgram(QUILLORY_VIEW_BINARY, dir.path.string(), {"--html", "page.fifo", "top15.bbs"},
                                      {.environment = {"QUILLORY_TEST_STALL_SECONDS=2"}, .timeoutSeconds = 60});
  kill(reader, SIGKILL);
  waitpid(reader, nullptr, 0);
  EXPECT_EQ(result.status, 1);
  const std::string prefix = "quillory-view: cannot write the page page.fifo: the reader of FIFO page.fifo took ";
  const std::string suffix = " of " + std::to_string(html.size()) + " bytes in 2 s\n";
  EXPECT_TRUE(result.err.starts_with(prefix) && result.err.ends_with(suffix)) << result.err;
}

// The viewer as root (a root job making the board's web page) reads its
// input with the rights of the one account that controls the input's walk:
// a file that account could not read, moved onto the bulletin's name, is
// never published; the account's own bulletin is, hard links and all.
// Its pages are root's to write, by rename, but never through a link that
// another account could have put there, nor over a file with another name.
class ViewAsRootTest : public ViewOutputTest {
 protected:
  void SetUp() override {
    ViewOutputTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the viewer as root against another account";
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    fs::create_directory(dir.path / "private");
    writeFile(dir.file("private/victim"), "root's own");
    ASSERT_EQ(chmod(dir.file("private/victim").c_str(), 0600), 0);
    ASSERT_EQ(chmod(dir.file("private").c_str(), 0700), 0);
    fs::create_directory(dir.path / "www");
    writeFile(dir.file("www/TOP15.BBS"), std::string(kBulletin));
    for (const char* path : {"www", "www/TOP15.BBS"}) ASSERT_EQ(chown(dir.file(path).c_str(), bbs(), group()), 0);
    // The web server's folder, which a group may write.
    fs::create_directory(dir.path / "pub");
    ASSERT_EQ(chown(dir.file("pub").c_str(), 0, group()), 0);
    ASSERT_EQ(chmod(dir.file("pub").c_str(), 02775), 0);
    here = fs::canonical(dir.path).string();
  }
  static std::uint32_t bbs() { return unusedIds().user; }
  static std::uint32_t group() { return unusedIds().group; }
  std::string actingFor(const std::string& because) const {
    return " (the run acts as " + std::to_string(bbs()) + ", " + because + ")";
  }
  std::string here;
};

TEST_F(ViewAsRootTest, TheAccountsOwnBulletinIsPublished) {
  const RunResult own = view({"--html", "pub/top15.html", "www/TOP15.BBS"});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(readFile(dir.file("pub/top15.html")), htmlPage(kBulletin, "TOP15.BBS"));
  struct stat page;
  ASSERT_EQ(stat(dir.file("pub/top15.html").c_str(), &page), 0);
  EXPECT_EQ(page.st_uid, 0u);  // root's, written by root after the read
  // A second name the account made itself, in its own folder.
  fs::create_hard_link(dir.file("www/TOP15.BBS"), dir.path / "www" / "second.bbs");
  const RunResult second = view({"--html", "pub/second.html", "www/second.bbs"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(readFile(dir.file("pub/second.html")), htmlPage(kBulletin, "second.bbs"));
}

TEST_F(ViewAsRootTest, AFileTheAccountCannotReadIsNeverPublished) {
  const std::uint32_t other = unusedIds().thirdUser;
  const auto refused = [&](const std::string& input) {
    const RunResult result = view({"--html", "pub/top15.html", input});
    EXPECT_EQ(result.status, 1) << input;
    EXPECT_EQ(result.err, "quillory-view: cannot open the bulletin " + input + ": Permission denied" +
                              actingFor("who can change " + here + "/www") + "\n");
    EXPECT_FALSE(fs::exists(dir.path / "pub" / "top15.html")) << input;
  };
  // Root's old log, written into the account's folder, moved onto the bulletin's name.
  writeFile(dir.file("www/old.log"), "root's log");
  ASSERT_EQ(chmod(dir.file("www/old.log").c_str(), 0600), 0);
  fs::rename(dir.path / "www" / "TOP15.BBS", dir.path / "www" / "saved.bbs");
  fs::rename(dir.path / "www" / "old.log", dir.path / "www" / "TOP15.BBS");
  refused("www/TOP15.BBS");
  // Another account's private file, from a folder both may write.
  writeFile(dir.file("www/TOP15.BBS"), "their own");
  ASSERT_EQ(chown(dir.file("www/TOP15.BBS").c_str(), other, group()), 0);
  refused("www/TOP15.BBS");
  // A link of root's there, and a second name of a file only root may read.
  fs::create_symlink(dir.file("private/victim"), dir.path / "www" / "link.bbs");
  refused("www/link.bbs");
  fs::create_hard_link(dir.file("private/victim"), dir.path / "www" / "hard.bbs");
  refused("www/hard.bbs");
  EXPECT_EQ(readFile(dir.file("private/victim")), "root's own");
}

TEST_F(ViewAsRootTest, PagesAreWrittenThroughNoLinkOfAnotherAccountsFolder) {
  const std::string account = std::to_string(bbs());
  fs::create_symlink(dir.file("private/victim"), dir.path / "www" / "top15.html");
  const RunResult page = view({"--html", "www/top15.html", "b.bbs"});
  EXPECT_EQ(page.status, 1);
  EXPECT_EQ(page.err, "quillory-view: cannot write the page www/top15.html: " + here + "/www/top15.html is a link in " +
                          here + "/www, a folder that " + account + " can change; a run as root follows only root's "
                          "links, and only in folders that no other account can change: run it as " + account +
                          " (runuser -u " + account + " -- quillory-view ...)\n");
  fs::create_hard_link(dir.file("private/victim"), dir.path / "www" / "hard.html");
  const RunResult hard = view({"--html", "www/hard.html", "b.bbs"});
  EXPECT_EQ(hard.status, 1);
  EXPECT_EQ(hard.err, "quillory-view: cannot write the page www/hard.html: " + here + "/www/hard.html has 2 hard links"
                          " in " + here + "/www, a folder that " + account + " can change; a run as root replaces no "
                          "file there that has another name elsewhere: copy it to a file of its own, or remove that "
                          "name\n");
  EXPECT_EQ(readFile(dir.file("private/victim")), "root's own");
}

// A sticky folder of root's that others may add to (as /tmp): a file of
// root's with a second name there is anyone's, where protected_hardlinks is off.
TEST_F(ViewAsRootTest, ASecondNameInAStickyFolderIsRefused) {
  fs::create_directory(dir.path / "sticky");
  ASSERT_EQ(chmod(dir.file("sticky").c_str(), 01777), 0);
  fs::create_hard_link(dir.file("private/victim"), dir.path / "sticky" / "top15.bbs");
  const RunResult result = view({"--html", "pub/top15.html", "sticky/top15.bbs"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillory-view: cannot open the bulletin sticky/top15.bbs: " + here + "/sticky/top15.bbs has 2 "
                        "hard links, in " + here + "/sticky, a sticky folder that other accounts can add to; a run as "
                        "root reads from such a folder no file with another name elsewhere, which any account could "
                        "have linked there: copy it to a file of its own\n");
  EXPECT_FALSE(fs::exists(dir.path / "pub" / "top15.html"));
}

// Pictures of bulletins far beyond any real one are refused before drawing;
// the old picture stays whole.
TEST_F(ViewOutputTest, PictureOfAHugeBulletinIsRefused) {
  if (!pngAvailable()) GTEST_SKIP() << "built without libansilove";
  writeFile(dir.file("b.png"), "the old picture");
  const auto lines = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line\r\n";
    return text;
  };
  const std::string lines1000 = lines(1000);
  const struct {
    std::string bulletin;
    std::string err;
  } cases[] = {
      {lines(62600), "the bulletin has 62600 lines; a picture is drawn of at most 1000"},
      {lines1000 + "one more", "the bulletin has 1001 lines; a picture is drawn of at most 1000"},
      {"@X0F" + std::string(1001, 'x') + "\r\n", "the bulletin has a line of 1001 columns; a picture is drawn of at most 1000"},
  };
  for (const auto& c : cases) {
    writeFile(dir.file("huge.bbs"), c.bulletin);
    const RunResult result = view({"--png", "b.png", "huge.bbs"});
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, "quillory-view: cannot draw the bulletin: " + c.err + "\n");
    EXPECT_EQ(readFile(dir.file("b.png")), "the old picture");
  }
  writeFile(dir.file("huge.bbs"), lines1000);
  EXPECT_EQ(view({"--png", "b.png", "huge.bbs"}).status, 0);
  EXPECT_TRUE(readFile(dir.file("b.png")).starts_with("\x89PNG"));
}

// Another user swapping every temporary name of the output's directory for a
// link of their own, while the viewer writes its page under such a name (no
// /proc in its mount namespace, so no unnamed file can be linked in).
TEST_F(ViewOutputTest, SwappedTemporaryNameDoesNotSteerTheWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a second user and a mount namespace";
  if (system("unshare -m true > /dev/null 2>&1") != 0) GTEST_SKIP() << "cannot make a mount namespace here";
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  ScratchDir victims;
  writeFile(victims.file("victim"), "keep me");
  // The bulletin shown is root's alone: a folder every account may write holds only the page.
  const std::string input = victims.file("b.bbs");
  writeFile(input, std::string(kBulletin));
  fs::create_symlink(victims.file("victim"), dir.path / "swap");
  ASSERT_EQ(lchown(dir.file("swap").c_str(), kOtherUser, kOtherGroup), 0);

  long* swaps = static_cast<long*>(mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  *swaps = 0;
  const pid_t swapper = fork();
  if (swapper == 0) {
    if (setgid(kOtherGroup) != 0 || setuid(kOtherUser) != 0) _exit(1);
    const auto end = steady_clock::now() + std::chrono::minutes(1);
    while (steady_clock::now() < end) {
      DIR* listing = opendir(dir.path.c_str());
      if (!listing) continue;
      while (const dirent* entry = readdir(listing)) {
        if (!std::string_view(entry->d_name).starts_with(".quillory-")) continue;
        if (renameat2(dirfd(listing), entry->d_name, dirfd(listing), "swap", RENAME_EXCHANGE) == 0) ++*swaps;
      }
      closedir(listing);
    }
    _exit(0);
  }
  const std::string command = "strace -f -o /dev/null -e inject=openat,renameat,renameat2:delay_enter=10000 "
                              "unshare -m sh -c 'mount -t tmpfs none /proc && exec " +
                              shellCommandFor(QUILLORY_VIEW_BINARY) + " --html page.html " + input + "'";
  constexpr int kRuns = 10;
  int runs = 0;
  int written = 0;
  for (; runs < kRuns; ++runs) {
    const RunResult result = runProgram("/bin/sh", dir.path.string(), {"-c", command});
    if (result.status == 0) ++written;
    // What lands at the page's name may be the other user's link (they may
    // write the directory anyway); it is never followed, and taken away for
    // the next run.
    fs::remove(dir.path / "page.html");
    if (readFile(victims.file("victim")) != "keep me") break;
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  std::printf("%d runs (%d wrote the page) against %ld swaps of the temporary name\n", runs, written, *swaps);
  EXPECT_EQ(runs, kRuns) << "the victim was written";
  EXPECT_EQ(readFile(victims.file("victim")), "keep me");
  EXPECT_GT(*swaps, 0);
  munmap(swaps, sizeof(long));
}

}  // namespace
}  // namespace quillory::view
