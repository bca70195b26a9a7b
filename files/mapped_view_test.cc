#include "files/mapped_view.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>

#include "testing/board.h"
#include "testing/file_calls.h"
#include "testing/scratch_dir.h"

namespace quillory {
namespace {

#ifndef _WIN32
using testing::ScratchDir;
using testing::writeFile;

// How a child that ran `body` ended: its exit status, or 128 and the signal
// that ended it. The child is ended after 10 s, so that no test waits on it.
int endOfChild(void (*body)(const std::string& dir), const std::string& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    body(dir);
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const long kPage = sysconf(_SC_PAGESIZE);

// A file of three pages of 'x' and a view of them all; the file cut to one
// page and a little after the view was made.
MappedView viewOfAFileCutShort(const std::string& dir, int& fd) {
  writeFile(dir + "/f", std::string(static_cast<size_t>(3 * kPage), 'x'));
  fd = open((dir + "/f").c_str(), O_RDONLY | O_CLOEXEC);
  MappedView view = mapForReading(fd, 0, static_cast<size_t>(3 * kPage));
  if (view.bytes == nullptr || truncate((dir + "/f").c_str(), kPage + 100) != 0) _exit(70);
  return view;
}

// Past the new end, a watched view reads zeros from the page that faulted
// on; the bytes before it are still the file's, and the fault is noted once.
TEST(MappedViewTest, ReadingAWatchedViewPastTheFileEndGivesZeros) {
  if (!testing::busErrorsNameTheirPage()) GTEST_SKIP() << "this emulator reports a bus error at another page";
  ScratchDir dir;
  EXPECT_EQ(endOfChild(
                [](const std::string& d) {
                  int fd;
                  const MappedView view = viewOfAFileCutShort(d, fd);
                  BusErrorWatch watch;
                  watchView(&view);
                  const volatile char* bytes = view.bytes;
                  if (takeBusError()) _exit(71);
                  if (bytes[2 * kPage + 5] != 0 || !takeBusError() || takeBusError()) _exit(72);
                  if (bytes[kPage + 50] != 'x' || bytes[kPage + 200] != 0 || bytes[0] != 'x') _exit(73);
                  if (takeBusError()) _exit(74);
                },
                dir.path.string()),
            0);
}

// Any other bus error ends the process as it would have without the watch
// (by the signal, or by a sanitizer's report): a fault outside the view
// watched, one sent by kill(), and, once the watch is gone, one in the view
// that was watched.
TEST(MappedViewTest, OtherBusErrorsEndTheProcessAsWithoutTheWatch) {
  ScratchDir dir;
  static bool watching = false;
  const struct {
    std::string label;
    void (*body)(const std::string& dir);
  } cases[] = {
      {"a fault outside the view",
       [](const std::string& d) {
         int fd;
         const MappedView other = viewOfAFileCutShort(d, fd);
         const MappedView watched = mapForReading(fd, 0, static_cast<size_t>(kPage));
         std::optional<BusErrorWatch> watch;
         if (watching) watch.emplace();
         watchView(&watched);
         static_cast<void>(static_cast<const volatile char*>(other.bytes)[2 * kPage]);
       }},
      {"a bus error sent",
       [](const std::string& d) {
         int fd;
         const MappedView view = viewOfAFileCutShort(d, fd);
         std::optional<BusErrorWatch> watch;
         if (watching) watch.emplace();
         watchView(&view);
         kill(getpid(), SIGBUS);
       }},
      {"a fault after the watch",
       [](const std::string& d) {
         int fd;
         const MappedView view = viewOfAFileCutShort(d, fd);
         if (watching) {
           BusErrorWatch watch;
           watchView(&view);
         }
         static_cast<void>(static_cast<const volatile char*>(view.bytes)[2 * kPage]);
       }},
  };
  for (const auto& c : cases) {
    watching = false;
    const int without = endOfChild(c.body, dir.path.string());
    watching = true;
    EXPECT_EQ(endOfChild(c.body, dir.path.string()), without) << c.label;
    EXPECT_NE(without, 0) << c.label;
  }
}

// A handler there was before the watch gets the bus errors that are not the
// watch's, while it is held and after.
TEST(MappedViewTest, AHandlerSetBeforeTheWatchGetsTheOthers) {
  ScratchDir dir;
  EXPECT_EQ(endOfChild(
                [](const std::string& d) {
                  struct sigaction own {};
                  own.sa_handler = [](int) { _exit(42); };
                  sigaction(SIGBUS, &own, nullptr);
                  int fd;
                  const MappedView view = viewOfAFileCutShort(d, fd);
                  const MappedView watched = mapForReading(fd, 0, static_cast<size_t>(kPage));
                  BusErrorWatch watch;
                  watchView(&watched);
                  static_cast<void>(static_cast<const volatile char*>(view.bytes)[2 * kPage]);
                },
                dir.path.string()),
            42);
}
#else
TEST(MappedViewTest, NoViewIsMadeOnWindows) {
  EXPECT_EQ(mapForReading(noNativeHandle(), 0, 8192).bytes, nullptr);
  EXPECT_EQ(pageFaultsSoFar(), -1);
}
#endif

}  // namespace
}  // namespace quillory
