// A run as root against a board whose own account is hostile, through the
// real binary: the run has no more rights than that account.

#include "app/board_account.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/board.h"
#include "testing/expected_bulletin.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;
using std::chrono::steady_clock;

// The board's account, once with an entry in the user database and once without.
struct BoardAccount {
  std::uint32_t user;
  std::uint32_t group;
};
constexpr BoardAccount kNamedAccount{kOtherUser, kOtherGroup};
constexpr BoardAccount kUnnamedAccount{2001, 2000};

class BoardAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canChangeOwners()) GTEST_SKIP() << "needs root, to run as root against another account";
    // Other accounts may reach the board, as on a real machine.
    ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
    board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes);
    writeFile(victim(), "root's own");
    ASSERT_EQ(chmod(victim().c_str(), 0600), 0);
    fs::create_directory(board.dir.path / "GEN");
  }

  std::string victim() const { return board.dir.file("victim"); }
  std::string config() const { return board.dir.file("quillory.cfg"); }
  void writeConfig(const std::string& bulletin, const std::string& boardDir = "BBS",
                   const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines = {boardDir, bulletin, "", "@X09", "@X0E", "@X0B", "@X0A"};
    lines.insert(lines.end(), more.begin(), more.end());
    board.writeConfig(lines);
  }
  // The board's account owns `relative` (a link itself, not what it points to).
  void giveTo(const std::string& relative, BoardAccount account) {
    ASSERT_EQ(lchown(board.dir.file(relative).c_str(), account.user, account.group), 0) << relative;
  }
  RunResult run() { return runQuillory(board.dir.path.string()); }
  std::string bulletin() const { return expectedBulletin({}, {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}); }
  // The message of a root run refused for a directory another account can change.
  std::string refusal(const std::string& shown, const std::string& who, const std::string& mode,
                      const std::string& chownTo, const std::string& to) const {
    return "quillory: " + shown + " is writable by " + who + " (" + mode + "); a run as root works only on a board "
           "that no other account can change: give the configuration to " + to + " (chown " + chownTo +
           " quillory.cfg) or run it as that account\n";
  }
  void expectRefusedAtTheConfiguration(const RunResult& result, const std::string& err) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - QUILLORY.CFG\n");
    EXPECT_EQ(result.err, err);
  }

  Board board;
};

TEST_F(BoardAccountTest, ConfigurationOfTheBoardsAccountMakesTheRunThatAccount) {
  for (const BoardAccount account : {kNamedAccount, kUnnamedAccount}) {
    giveTo("GEN", account);
    writeConfig("GEN\\TOP15.BBS");
    giveTo("quillory.cfg", account);
    const RunResult result = run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    struct stat info;
    ASSERT_EQ(stat(board.dir.file("GEN/TOP15.BBS").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, account.user);
    EXPECT_EQ(info.st_gid, account.group);
    EXPECT_EQ(readFile(board.dir.file("GEN/TOP15.BBS")), bulletin());
    fs::remove(board.dir.path / "GEN" / "TOP15.BBS");

    // The account rewrites its configuration to name a file only root may write.
    writeConfig(victim());
    giveTo("quillory.cfg", account);
    const RunResult steered = run();
    EXPECT_EQ(steered.status, 1);
    EXPECT_EQ(steered.out, std::string(kBanner) + "File Not Found - " + victim() + "\n");
    EXPECT_EQ(steered.err, "quillory: cannot write the bulletin " + victim() + ": Permission denied\n");
    EXPECT_EQ(readFile(victim()), "root's own");
  }
}

TEST_F(BoardAccountTest, AnotherBoardsRootOnlyUserFileIsNotRead) {
  fs::create_directories(board.dir.path / "private" / "MWORK");
  writeFile(board.dir.file("private/MWORK/USERS.DAT"), UserFileBuilder().addRecord("Secret", "", {.calls = 9}).bytes);
  ASSERT_EQ(chmod(board.dir.file("private").c_str(), 0700), 0);
  giveTo("GEN", kNamedAccount);
  writeConfig("GEN\\TOP15.BBS", board.dir.file("private"));
  giveTo("quillory.cfg", kNamedAccount);
  const RunResult result = run();
  EXPECT_EQ(result.status, 1);
  const std::string users = board.dir.file("private") + "/MWORK/USERS.DAT";
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + board.dir.file("private") + "\\MWORK\\USERS.DAT\n");
  EXPECT_EQ(result.err, "quillory: cannot open the user file " + users + " (" + board.dir.file("private") +
                            "\\MWORK\\USERS.DAT): Permission denied\n");
  EXPECT_FALSE(fs::exists(board.dir.path / "GEN" / "TOP15.BBS"));
}

// A link of root's in a directory the board's account may write can be
// moved there onto the bulletin's name: the run as that account may follow
// it, but not write what it points to; a root run does not start.
TEST_F(BoardAccountTest, RootsLinkMovedOntoTheBulletinLeavesItsFileAlone) {
  giveTo("GEN", kNamedAccount);
  fs::create_symlink(victim(), board.dir.path / "GEN" / "TOP15.BBS");
  writeConfig("GEN\\TOP15.BBS");
  giveTo("quillory.cfg", kNamedAccount);
  const RunResult asTheBoard = run();
  EXPECT_EQ(asTheBoard.status, 1);
  EXPECT_EQ(asTheBoard.err, "quillory: cannot write the bulletin " + victim() + " (GEN\\TOP15.BBS): Permission denied\n");
  EXPECT_EQ(readFile(victim()), "root's own");

  giveTo("quillory.cfg", {0, 0});
  expectRefusedAtTheConfiguration(run(), refusal("GEN", "uid 65534", "drwxr-xr-x " + ownerNames(kOtherUser, kOtherGroup),
                                                 userNameOf(kOtherUser), "that account"));
  EXPECT_EQ(readFile(victim()), "root's own");
}

TEST_F(BoardAccountTest, RootsConfigurationWhereAnotherAccountCanChangeItIsRefused) {
  writeConfig("GEN\\TOP15.BBS");
  const std::string here = fs::canonical(board.dir.path).string();
  const struct {
    std::uint32_t user;
    std::uint32_t group;
    mode_t mode;
    std::string err;  // empty: the run goes on as root
  } cases[] = {
      {kUnnamedAccount.user, kUnnamedAccount.group, 0755,
       refusal(here, "uid 2001", "drwxr-xr-x 2001:2000", "2001", "that account")},
      {0, kUnnamedAccount.group, 0775, refusal(here, "group 2000", "drwxrwxr-x root:2000", "ACCOUNT", "the board's account")},
      {0, 0, 0777, refusal(here, "every account", "drwxrwxrwx " + ownerNames(0, 0), "ACCOUNT", "the board's account")},
      {kUnnamedAccount.user, kUnnamedAccount.group, 01777,
       refusal(here, "uid 2001", "drwxrwxrwt 2001:2000", "2001", "that account")},
      // Root's own group, and a sticky directory of root's, change nothing.
      {0, 0, 0775, ""},
      {0, 0, 01777, ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chown(board.dir.path.c_str(), c.user, c.group), 0);
    ASSERT_EQ(chmod(board.dir.path.c_str(), c.mode), 0);
    const RunResult result = run();
    if (c.err.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(readFile(board.dir.file("GEN/TOP15.BBS")), bulletin());
    } else {
      expectRefusedAtTheConfiguration(result, c.err);
    }
  }
  ASSERT_EQ(chown(board.dir.path.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);

  // The configuration itself, writable by its group.
  ASSERT_EQ(chmod(config().c_str(), 0664), 0);
  expectRefusedAtTheConfiguration(
      run(), "quillory: quillory.cfg is writable by group 0 (-rw-rw-r-- " + ownerNames(0, 0) +
                 "); a run as root works only on a board that no other account can change: give the configuration "
                 "to the board's account (chown ACCOUNT quillory.cfg) or run it as that account\n");
  ASSERT_EQ(chmod(config().c_str(), 0644), 0);

  // The user file's directory, checked before the configuration's warnings.
  writeConfig("GEN\\TOP15.BBS", "BBS", {"EXCLUDE"});
  giveTo("BBS", kNamedAccount);
  expectRefusedAtTheConfiguration(run(), refusal("BBS", "uid 65534", "drwxr-xr-x " + ownerNames(kOtherUser, kOtherGroup),
                                                 userNameOf(kOtherUser), "that account"));
}

TEST_F(BoardAccountTest, BoardThatOnlyRootCanChangeRunsAsRoot) {
  writeConfig("GEN\\TOP15.BBS");
  const RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  struct stat info;
  ASSERT_EQ(stat(board.dir.file("GEN/TOP15.BBS").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(readFile(board.dir.file("GEN/TOP15.BBS")), bulletin());
}

// The ids of a run held by strace after the switch, as the kernel has them:
// the Uid, Gid and Groups lines of its /proc/PID/status.
std::string idsOfAHeldRun(Board& board) {
  ScratchDir traceDir;
  const std::string trace = traceDir.file("trace");
  const int pid = startUnderStrace(board.dir.path.string(), "fsync:delay_enter=2000000", trace);
  std::string ids;
  const auto deadline = steady_clock::now() + std::chrono::seconds(20);
  while (steady_clock::now() < deadline && ids.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::string status;
    try {
      // strace's first line begins with the pid of the shell, which becomes the program.
      const std::string traced = readFile(trace);
      if (traced.find(" fsync(") == std::string::npos) continue;
      status = readFile("/proc/" + traced.substr(0, traced.find(' ')) + "/status");
    } catch (const std::exception&) {
      continue;
    }
    for (const char* field : {"\nUid:", "\nGid:", "\nGroups:"}) {
      const size_t at = status.find(field);
      if (at != std::string::npos) ids += status.substr(at + 1, status.find('\n', at + 1) - at);
    }
  }
  waitForStatus(pid);
  return ids;
}

TEST_F(BoardAccountTest, SwitchedRunHoldsTheAccountsIdsAlone) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not available";
  if (!std::string(QUILLORY_EMULATOR).empty()) GTEST_SKIP() << "the emulator, not the program, is the process";
  const std::string named = std::to_string(kOtherUser);
  const std::string group = std::to_string(kOtherGroup);
  const struct {
    BoardAccount account;
    std::string ids;
  } cases[] = {
      {kNamedAccount, "Uid:\t" + named + "\t" + named + "\t" + named + "\t" + named + "\nGid:\t" + group + "\t" + group +
                          "\t" + group + "\t" + group + "\nGroups:\t" + group + " \n"},
      {kUnnamedAccount, "Uid:\t2001\t2001\t2001\t2001\nGid:\t2000\t2000\t2000\t2000\nGroups:\t2000 \n"},
  };
  for (const auto& c : cases) {
    giveTo("GEN", c.account);
    writeConfig("GEN\\TOP15.BBS");
    giveTo("quillory.cfg", c.account);
    EXPECT_EQ(idsOfAHeldRun(board), c.ids) << c.account.user;
    fs::remove(board.dir.path / "GEN" / "TOP15.BBS");
  }
}

}  // namespace
}  // namespace quillory
