#include "files/temporary_file.h"

#include "files/dos_path.h"
#include "files/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

namespace quillory {
namespace {

// The one named temporary file that a signal must not leave behind. A signal
// handler can reach nothing else, so it is kept in globals (as the console
// keeps the modes it puts back): the name is written first, then published
// by the directory, fenced so that the handler never sees a half-written name.
volatile sig_atomic_t gTemporaryDirectory = -1;
char gTemporaryName[256];

void removeTemporaryAndDie(int signal) {
  const int dir = gTemporaryDirectory;
  std::atomic_signal_fence(std::memory_order_acquire);
  if (dir >= 0) unlinkat(dir, gTemporaryName, 0);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// Every signal whose default is to end the process, but those no handler
// can catch (SIGKILL, SIGSTOP) and those of a fault in the program itself.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// One sigaction() a signal: ours goes in at once, and one that was ignored
// (as under nohup) is put back as it was. False, with errno, when a signal
// could not be handled.
bool catchSignalsOnce() {
  static bool installed = false;
  if (installed) return true;
  for (int signal : kEndingSignals) {
    struct sigaction action{};
    action.sa_handler = removeTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    struct sigaction old{};
    if (sigaction(signal, &action, &old) != 0) return false;
    if (old.sa_handler == SIG_IGN && sigaction(signal, &old, nullptr) != 0) return false;
  }
  installed = true;
  return true;
}

void forgetOnSignal(const TemporaryFile& file) {
  if (gTemporaryDirectory == file.directory.get()) gTemporaryDirectory = -1;
}

void removeNow(TemporaryFile& file) {
  if (!file.exists()) return;
  unlinkat(file.directory.get(), file.name.c_str(), 0);
  forgetOnSignal(file);
  file.directory.reset();
  file.name.clear();
}

}  // namespace

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : directory(std::move(other.directory)), name(std::exchange(other.name, std::string())) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    removeNow(*this);
    directory = std::move(other.directory);
    name = std::exchange(other.name, std::string());
  }
  return *this;
}

TemporaryFile::~TemporaryFile() { removeNow(*this); }

bool TemporaryFile::exists() const { return directory.isOpen() && !name.empty(); }

void TemporaryFile::release() {
  forgetOnSignal(*this);
  directory.reset();
  name.clear();
}

bool removeOnSignal(const TemporaryFile& file) {
  gTemporaryDirectory = -1;
  if (!catchSignalsOnce()) return false;
  if (file.name.size() >= sizeof gTemporaryName) return true;
  std::memcpy(gTemporaryName, file.name.c_str(), file.name.size() + 1);
  std::atomic_signal_fence(std::memory_order_release);
  gTemporaryDirectory = file.directory.get();
  return true;
}

void removeStaleTemporaries(int directory) {
  // This machine's tag is read only when a name of ours is met.
  std::string tag;
  const std::time_t now = std::time(nullptr);
  forEachName(directory, [&](std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix)) return true;
    if (tag.empty()) tag = machineTag();
    std::uint64_t process = 0;
    if (!temporaryOfThisMachine(name, tag, process)) return true;
    const std::string path(name);
    struct stat info;
    if (fstatat(directory, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return true;
    if (isStaleTemporary(name, tag, static_cast<std::int64_t>(now - info.st_mtime), processRuns)) {
      unlinkat(directory, path.c_str(), 0);
    }
    return true;
  });
}

std::string machineTag() {
  static const std::string tag = [] {
    // systemd's and D-Bus's machine identity, else the host's name.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      char id[8];
      const ssize_t n = read(fd, id, sizeof id);
      close(fd);
      bool hex = n == static_cast<ssize_t>(sizeof id);
      for (ssize_t i = 0; hex && i < n; ++i) hex = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
      if (hex) return std::string(id, sizeof id);
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return hashTag(host);
  }();
  return tag;
}

std::uint64_t currentProcessId() { return static_cast<std::uint64_t>(getpid()); }

bool processRuns(std::uint64_t processId) {
  if (processId == 0 || processId > static_cast<std::uint64_t>(INT32_MAX)) return false;
  // A process of another user answers EPERM: it runs.
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno != ESRCH;
}

}  // namespace quillory
