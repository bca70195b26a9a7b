#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/user_file_builder.h"

namespace quillory::testing {

// A temporary board: a configuration file, its user file and its bulletin.
struct Board {
  ScratchDir dir;

  // Seven configuration lines joined with CR LF (and one after the last).
  void writeConfig(const std::vector<std::string>& lines, const std::string& name = "quillory.cfg");
  // Writes BBS/MWORK/USERS.DAT below the board directory.
  void writeUsers(std::string_view bytes);
  std::string usersFile() const { return dir.file("BBS/MWORK/USERS.DAT"); }
  std::string bulletinFile() const { return dir.file("TOP15.BBS"); }
  // A configuration with the usual colours, reading BBS and writing TOP15.BBS.
  void writeStandardConfig(const std::string& nameMode = "", const std::string& frame = "@X09");
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the process did not exit normally
  long maxRssKb = 0;  // the program's peak resident memory
};

// What only a POSIX system offers a run: the options and the checks below
// tell the tests that need them.
struct RunOptions {
  std::uint64_t fileSizeLimit = 0;  // in bytes; 0 for none
  // When set (and the test runs as root), the program runs as this user and group.
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  // "NAME=VALUE" set for the program (POSIX only).
  std::vector<std::string> environment = {};
  // POSIX only: when not 0, the program is ended (SIGALRM) after this many
  // seconds, so that a run that would hang fails its test instead.
  unsigned timeoutSeconds = 0;
};

// A user and group that own nothing here, for files of someone else and for
// running a program as someone else.
inline constexpr std::uint32_t kOtherUser = 65534;
inline constexpr std::uint32_t kOtherGroup = 65534;
// POSIX only: ids that this machine's user database does not know, looked
// for when first asked (from 2001 and 2000 on): a board's own account and
// its group, and a third account, the owner of what neither root nor the
// board's account made.
struct UnusedIds {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::uint32_t thirdUser = 0;
};
const UnusedIds& unusedIds();
// POSIX only: the names the user database has for them, else the numbers;
// "nobody:nogroup" for an owner and group, as ls shows them.
std::string userNameOf(std::uint32_t user);
std::string ownerNames(std::uint32_t user, std::uint32_t group);
// What a refusal of the system adds after a root run became `user`, the
// owner of the configuration or, as `because` says, who can change a step.
inline std::string actingAs(std::uint32_t user, const std::string& because = "the owner of the configuration") {
  return " (the run acts as " + userNameOf(user) + ", " + because + ")";
}

// POSIX only: a user database of the test's own, which a program run with
// it sees in place of this machine's (/etc/passwd and /etc/group bound over
// in a mount namespace of the run's own, which goes with it). Needs root
// and unshare(1); ask first.
struct UserDatabase {
  std::string passwd;  // lines as /etc/passwd has them; root's is added
  std::string group;   // lines as /etc/group has them; root's is added
};
bool canLendUserDatabase();
// Runs `program` with `args` in `dir`, as runProgram does, seeing `database`.
RunResult runWithUserDatabase(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                              const UserDatabase& database);

// Whether a bus error from reading a file mapping past the file's end is
// reported to the program at the page that faulted, as the kernel does;
// qemu-arm reports the page after it, and the mapped pass then reads zeros
// over the whole window.
bool busErrorsNameTheirPage();

// Only root can give files to another user.
bool canChangeOwners();
// And run a program as another user, when that user can reach the binaries.
bool canRunAsAnotherUser();

// Where the program's own messages name a file of the board: the path as
// the host shows it (relative on Linux, as `relative` with "/"; the whole
// Windows path there), and the board's directory as a message names it.
std::string shownHostPath(const Board& board, const std::string& relative);
std::string shownBoardDirectory(const Board& board);
// As a message shows a file: the host path, and the configured path in
// parentheses where it differs.
std::string messagePaths(const Board& board, const std::string& hostRelative, const std::string& configured);


// Runs `program` with `args` in `dir`, standard output and error captured
// (standard output is not a terminal), with Windows' CR LF line ends read as
// LF, so that the same expectations hold on both systems.
RunResult runProgram(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options = {});

#ifdef _WIN32
// Windows only: as runProgram, with the programs' own CR LF line ends kept.
// With `pipedInput`, standard input is a pipe that gives those bytes and
// standard output a pipe; else standard input is NUL and output a file.
RunResult runWindowsProgram(const std::string& program, const std::filesystem::path& dir,
                            const std::vector<std::string>& args,
                            const std::optional<std::string>& pipedInput = std::nullopt);
#endif

// POSIX only: runs `program` on a pseudo-terminal that does not echo input (standard
// input and output are both the terminal). When `prompt` is not empty, types
// `answer` once the output shows it. The output is as the terminal passes
// it on: each "\n" arrives as "\r\n".
RunResult runOnTerminal(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                        std::string_view prompt = {}, std::string_view answer = {});

// POSIX only: holds the read end of the FIFO at `fifo` open, its pipe
// shrunk to one page and full, and never reads: a reader planted to hold a
// writer.
struct SilentReader {
  explicit SilentReader(const std::string& fifo);
  ~SilentReader();
  SilentReader(const SilentReader&) = delete;
  SilentReader& operator=(const SilentReader&) = delete;
  int fd = -1;
};

// POSIX only: a process of the test's waiting in open() to write the FIFO
// at `fifo`, which any program that opens the FIFO for reading releases.
// Ended at the end in any case, so that it never outlives the test.
struct WaitingWriter {
  explicit WaitingWriter(const std::string& fifo);
  ~WaitingWriter();
  WaitingWriter(const WaitingWriter&) = delete;
  WaitingWriter& operator=(const WaitingWriter&) = delete;
  // Whether its open() has returned, and the process with it.
  bool released();
  int pid = -1;
  bool exited = false;
};

// Runs the quillory binary under test.
RunResult runQuillory(const std::string& dir, const std::vector<std::string>& args = {},
                      const RunOptions& options = {});

// The console text that every run starts with.
inline constexpr std::string_view kBanner =
    "Quillory 1.0 by Brantwick\n"
    "Brantwick's Top 15 Users\n"
    "Ranks the board's users and writes the Top 15 bulletin.\n";

// The command that runs `program`: behind the emulator (qemu-user) when a
// cross build made it for the target, as it stands when it is one of this
// machine's (a shell, strace).
std::vector<std::string> commandFor(const std::string& program);
// The same as words of a shell's command line.
std::string shellCommandFor(const std::string& program);
// POSIX only: this process becomes `program` with `args`, as commandFor()
// runs it; exit status 127 when it cannot start.
[[noreturn]] void executeProgram(const std::string& program, const std::vector<std::string>& args);

// POSIX only: starts quillory in `dir` with `args`, its standard input and
// output /dev/null, without waiting for it; returns its pid, for
// waitForStatus().
int startQuillory(const std::string& dir, const std::vector<std::string>& args, const RunOptions& options = {});

// POSIX only: whether strace can trace a program here.
bool straceAvailable();
// POSIX only: starts quillory in `dir` under strace, which injects
// `injection` ("fsync:delay_enter=2000000" and the like) into its calls,
// logs them to `log` and lets its output go to /dev/null. The shell that
// becomes the program first runs `shellPrefix`. Returns strace's pid, for
// waitForStatus().
int startUnderStrace(const std::string& dir, const std::string& injection, const std::string& log = "/dev/null",
                     const std::string& shellPrefix = "");
// POSIX only: waits for the child `pid` and gives its raw wait status.
int waitForStatus(int pid);

}  // namespace quillory::testing
