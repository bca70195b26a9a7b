// Runs the programs under test on a POSIX system: fork and exec, a
// pseudo-terminal, another user.

#include "testing/board.h"

#include "files/user_database.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace quillory::testing {
namespace {

std::string capturedFile(const std::string& path) {
  std::string bytes = readFile(path);
  std::filesystem::remove(path);
  return bytes;
}

// Uses wait4 because it also gives the child's resource usage. A wait broken off by a signal is
// taken up again. A child ended by a signal, such as the SIGALRM of a timeout, gives -1 and not an
// exit status.
int waitForExit(pid_t pid, long* maxRssKb = nullptr) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  if (maxRssKb) *maxRssKb = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void executeProgram(const std::string& program, const std::vector<std::string>& args) {
  // commandFor may put an emulator's words in front. argv points into the strings of `command`, so
  // that vector must not change once the pointers are taken.
  std::vector<std::string> command = commandFor(program);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  // execvp returns only when it fails. _exit leaves without running the exit handlers or flushing
  // the buffers that this child copied from the test process.
  _exit(127);
}

// In the child, before the program starts: the limits, the environment and
// the user that `options` ask for.
void applyOptions(const RunOptions& options) {
  if (options.fileSizeLimit != 0) {
    const auto bytes = static_cast<rlim_t>(options.fileSizeLimit);
    // Soft and hard limit are both set, so a program without privileges cannot raise it again. The
    // limit survives the exec.
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // putenv keeps the pointer it is given, so each setting needs a copy that stays; the child holds
  // it until the exec.
  for (const std::string& setting : options.environment) putenv(strdup(setting.c_str()));
  // The user is changed last: once root is given up, the process may no longer change its groups.
  // Status 126 tells this failure from the 127 of a program that could not start.
  if (options.user != 0 && (setgroups(0, nullptr) != 0 || setgid(options.group) != 0 || setuid(options.user) != 0)) {
    _exit(126);
  }
  // An alarm outlives the exec: a program that hangs is ended by it.
  if (options.timeoutSeconds != 0) alarm(options.timeoutSeconds);
}

// Output goes to files rather than pipes, so the parent can simply wait and then read: a program
// that writes a lot never blocks on a reader.
RunResult runProgram(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options) {
  ScratchDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  const std::string inPath = "/dev/null";
  if (options.user != 0) {
    // The other user must reach the captured files and run the program.
    chmod(capture.path.c_str(), 0777);
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The files are opened before applyOptions changes the user. They are mode 0600 and belong to
    // the test's user, but the program writes through descriptors that are already open. Opening
    // also comes before chdir, so the paths do not depend on `dir`.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open(inPath.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    applyOptions(options);
    executeProgram(program, args);
  }
  RunResult result;
  result.status = waitForExit(pid, &result.maxRssKb);
  result.out = capturedFile(outPath);
  result.err = capturedFile(errPath);
  return result;
}

RunResult runOnTerminal(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                        std::string_view prompt, std::string_view answer) {
  int master = -1;
  // The child's standard error is the terminal as well, so its messages arrive in `out` and `err`
  // stays empty.
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    termios modes;
    tcgetattr(0, &modes);
    // Without echo the typed answer does not appear in the captured output. The other modes stay,
    // among them the one that turns "\n" into "\r\n".
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(0, TCSANOW, &modes);
    if (chdir(dir.c_str()) != 0) _exit(127);
    executeProgram(program, args);
  }
  RunResult result;
  char buffer[4096];
  bool answered = prompt.empty();
  // Reading ends with an error once the program has exited and closed the terminal.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
    result.out.append(buffer, static_cast<size_t>(n));
    // The whole output so far is searched, since a prompt may arrive split over two reads.
    if (!answered && result.out.find(prompt) != std::string::npos) {
      answered = write(master, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    }
  }
  // Waiting comes after the reading: a program whose terminal is full would block, and waiting for
  // it first would never end.
  result.status = waitForExit(pid);
  close(master);
  return result;
}

// The user database as the program reads it (a static build reads the
// files itself, where the C library's lookups cannot load their modules).
std::string userNameOf(std::uint32_t user) { return userName(user); }

std::string ownerNames(std::uint32_t user, std::uint32_t group) { return userName(user) + ":" + groupName(group); }

// Opened without blocking, as an ordinary open for reading would wait for a writer. This end must
// be open before the filler's, whose non-blocking open fails while the FIFO has no reader.
SilentReader::SilentReader(const std::string& fifo) : fd(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
  if (fd < 0) return;
  fcntl(fd, F_SETPIPE_SZ, 4096);
  // Filled up at once, so that even a small output finds no room.
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const std::string page(4096, 'x');
  // Writes until the pipe refuses more. The bytes stay after the filler is closed because `fd`
  // still holds the pipe, so a later blocking writer gets through open() but waits in its first
  // write.
  while (filler >= 0 && write(filler, page.data(), page.size()) > 0) {
  }
  if (filler >= 0) close(filler);
}

SilentReader::~SilentReader() {
  if (fd >= 0) close(fd);
}

// Both processes run this body after the fork. The child stays in the branch, blocked in open()
// until a reader comes, and leaves by _exit so that it never returns into the test.
WaitingWriter::WaitingWriter(const std::string& fifo) : pid(fork()) {
  if (pid == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  // Long enough for it to be waiting in open() before the test goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool WaitingWriter::released() {
  int status = 0;
  // WNOHANG makes this a question and not a wait. `exited` remembers the answer, because a child
  // can be reaped only once and a second waitpid would fail.
  if (!exited && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) exited = true;
  return exited;
}

WaitingWriter::~WaitingWriter() {
  // released() reaps a child that has already ended, so the kill below cannot hit another process
  // that was given the same pid.
  if (pid <= 0 || released()) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool canChangeOwners() { return geteuid() == 0; }

std::string shownHostPath(const Board&, const std::string& relative) { return relative; }

// Where the program names the folder it looked in: absolute, as getcwd() gives it.
std::string shownBoardDirectory(const Board& board) { return std::filesystem::canonical(board.dir.path).string(); }

bool canRunAsAnotherUser() {
  // Tried in a child because a process that gives up root this way cannot take it back. The answer
  // is kept for the rest of the test process.
  static const bool can = [] {
    if (geteuid() != 0) return false;
    // The other user must also reach the binaries, wherever the tree is.
    const pid_t pid = fork();
    if (pid == 0) {
      // The group goes first, while the process is still root. access() judges by the real user,
      // which setuid changes too when root calls it.
      const bool reached = setgid(kOtherGroup) == 0 && setuid(kOtherUser) == 0 && access(QUILLORY_BINARY, X_OK) == 0 &&
                           access(QUILLORY_VIEW_BINARY, X_OK) == 0;
      _exit(reached ? 0 : 1);
    }
    return pid > 0 && waitForExit(pid) == 0;
  }();
  return can;
}

// The child must later be reaped with waitForStatus(). A setup failure is seen only there, as exit
// status 127 or 126; messages on standard error go to /dev/null too.
int startQuillory(const std::string& dir, const std::vector<std::string>& args, const RunOptions& options) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    applyOptions(options);
    executeProgram(QUILLORY_BINARY, args);
  }
  return pid;
}

const UnusedIds& unusedIds() {
  static const UnusedIds ids = [] {
    UnusedIds found;
    std::uint32_t user = 2001;
    while (accountOf(user)) ++user;
    // Stepping past the id just taken keeps the third user different from the first. If 2001 is
    // free and 2002 is known, the search goes on to 2003.
    found.user = user++;
    while (accountOf(user)) ++user;
    found.thirdUser = user;
    std::uint32_t group = 2000;
    while (systemGroupNameOf(group)) ++group;
    found.group = group;
    return found;
  }();
  return ids;
}

// Makes a real bus error in a child and looks at the address reported. The child exits 0 when it
// is exactly the address read, 1 when it is another, 2 when the setup failed and 3 when the read
// raised no error; only 0 counts as yes.
bool busErrorsNameTheirPage() {
  static const bool named = [] {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      // Static, so that the signal handler, a lambda without captures, can reach it.
      static char* mapped = nullptr;
      const long page = sysconf(_SC_PAGESIZE);
      char path[] = "/tmp/quillory-bus-XXXXXX";
      const int fd = mkstemp(path);
      if (fd < 0 || ftruncate(fd, 3 * page) != 0) _exit(2);
      mapped = static_cast<char*>(mmap(nullptr, static_cast<size_t>(3 * page), PROT_READ, MAP_SHARED, fd, 0));
      // The mapping keeps the file alive without its name, so nothing stays in /tmp however the
      // child ends from here.
      unlink(path);
      // Cuts the file to one page under a mapping of three. With pages of 4096 bytes, the read
      // below at offset 4104 lies past the end and raises SIGBUS.
      if (mapped == MAP_FAILED || ftruncate(fd, page) != 0) _exit(2);
      struct sigaction action {};
      action.sa_flags = SA_SIGINFO;
      action.sa_sigaction = [](int, siginfo_t* info, void*) {
        _exit(static_cast<char*>(info->si_addr) == mapped + sysconf(_SC_PAGESIZE) + 8 ? 0 : 1);
      };
      sigaction(SIGBUS, &action, nullptr);
      // The volatile read must really happen although its value is dropped.
      static_cast<void>(static_cast<const volatile char*>(mapped)[page + 8]);
      _exit(3);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return named;
}

bool canLendUserDatabase() {
  // Runs unshare for real, since being root is not enough where the system forbids new namespaces.
  static const bool can = geteuid() == 0 && system("unshare -m true > /dev/null 2>&1") == 0;
  return can;
}

RunResult runWithUserDatabase(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                              const UserDatabase& database) {
  ScratchDir files;
  // The directory and both files are made readable for all, so that a program which gives up root
  // can still look names up.
  chmod(files.path.c_str(), 0755);
  writeFile(files.file("passwd"), "root:x:0:0:root:/root:/bin/sh\n" + database.passwd);
  writeFile(files.file("group"), "root:x:0:\n" + database.group);
  chmod(files.file("passwd").c_str(), 0644);
  chmod(files.file("group").c_str(), 0644);
  // The steps are joined with &&, so the program does not start unless both mounts worked. exec
  // puts it in the shell's place, and the status that runProgram returns is then its own.
  std::string line = "mount --bind '" + files.file("passwd") + "' /etc/passwd && mount --bind '" + files.file("group") +
                     "' /etc/group && exec " + shellCommandFor(program);
  for (const std::string& arg : args) line += " '" + arg + "'";
  return runProgram("unshare", dir, {"-m", "sh", "-c", line});
}

// Traces a trivial command, because strace may be installed where tracing is not permitted.
bool straceAvailable() { return system("strace -o /dev/null true > /dev/null 2>&1") == 0; }

int startUnderStrace(const std::string& dir, const std::string& injection, const std::string& log,
                     const std::string& shellPrefix) {
  // The prefix is put directly before "exec", so it must end with its own separator: "umask 077; "
  // gives "umask 077; exec ...". The shell is traced as well, so the injection also applies to the
  // calls it makes before the program replaces it.
  const std::string script = shellPrefix + "exec " + shellCommandFor(QUILLORY_BINARY);
  const pid_t pid = fork();
  if (pid == 0) {
    // strace starts in `dir`, so a relative `log` is created there.
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    execlp("strace", "strace", "-f", "-o", log.c_str(), "-e", ("inject=" + injection).c_str(), "sh", "-c",
           script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// The status is left raw so that a caller can tell an exit from a death by signal, which
// waitForExit reduces to -1. Each pid can be waited for once; after that waitpid fails and this
// throws.
int waitForStatus(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return status;
}

}  // namespace quillory::testing
