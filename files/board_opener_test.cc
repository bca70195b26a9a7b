// A run as root against a board whose own account is hostile, through the
// real binary: the run has no more rights than that account, and nothing
// that account can change steers what root opens or writes.

#include "files/board_opener.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "files/user_database.h"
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
BoardAccount unnamedAccount() { return {unusedIds().user, unusedIds().group}; }

// A shell line that runs quillory as `prefix` says (unshare, setpriv), behind the emulator too.
RunResult runBehind(const std::string& dir, const std::string& prefix, const std::vector<std::string>& args = {}) {
  std::string line = "exec " + prefix + " " + shellCommandFor(QUILLORY_BINARY);
  for (const std::string& arg : args) line += " '" + arg + "'";
  return runProgram("/bin/sh", dir, {"-c", line});
}

// Root without the capabilities that let it pass any folder's permissions.
constexpr char kWithoutDacCapabilities[] =
    "setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search";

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
  std::string bulletinFile() const { return board.dir.file("GEN/TOP15.BBS"); }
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
  void expectRefusedAt(const RunResult& result, const std::string& shownPath, const std::string& err) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + shownPath + "\n");
    EXPECT_EQ(result.err, err);
  }

  Board board;
};

TEST_F(BoardAccountTest, ConfigurationOfTheBoardsAccountMakesTheRunThatAccount) {
  for (const BoardAccount account : {kNamedAccount, unnamedAccount()}) {
    giveTo("GEN", account);
    writeConfig("GEN\\TOP15.BBS");
    giveTo("quillory.cfg", account);
    const RunResult result = run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    struct stat info;
    ASSERT_EQ(stat(bulletinFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, account.user);
    EXPECT_EQ(info.st_gid, account.group);
    EXPECT_EQ(readFile(bulletinFile()), bulletin());
    fs::remove(bulletinFile());

    // The account rewrites its configuration to name a file only root may
    // write: the system refuses, and the reason says who the run is.
    writeConfig(victim());
    giveTo("quillory.cfg", account);
    const RunResult steered = run();
    EXPECT_EQ(steered.status, 1);
    EXPECT_EQ(steered.out, std::string(kBanner) + "File Not Found - " + victim() + "\n");
    EXPECT_EQ(steered.err, "quillory: cannot write the bulletin " + victim() + ": Permission denied" +
                               actingAs(account.user) + "\n");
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
  const std::string users = board.dir.file("private") + "/MWORK/USERS.DAT";
  expectRefusedAt(run(), board.dir.file("private") + "\\MWORK\\USERS.DAT",
                  "quillory: cannot open the user file " + users + " (" + board.dir.file("private") +
                      "\\MWORK\\USERS.DAT): Permission denied" + actingAs(kOtherUser) + "\n");
  EXPECT_FALSE(fs::exists(bulletinFile()));
}

// A link of root's in a directory the board's account may write can be
// moved there onto the bulletin's name: the run as that account may follow
// it, but not write what it points to; a root run does not start.
TEST_F(BoardAccountTest, RootsLinkMovedOntoTheBulletinLeavesItsFileAlone) {
  giveTo("GEN", kNamedAccount);
  fs::create_symlink(victim(), bulletinFile());
  writeConfig("GEN\\TOP15.BBS");
  giveTo("quillory.cfg", kNamedAccount);
  const RunResult asTheBoard = run();
  EXPECT_EQ(asTheBoard.status, 1);
  EXPECT_EQ(asTheBoard.err, "quillory: cannot write the bulletin " + victim() + " (GEN\\TOP15.BBS): Permission denied" +
                                actingAs(kOtherUser) + "\n");
  EXPECT_EQ(readFile(victim()), "root's own");

  giveTo("quillory.cfg", {0, 0});
  expectRefusedAtTheConfiguration(run(), refusal("GEN", "uid 65534", "drwxr-xr-x " + ownerNames(kOtherUser, kOtherGroup),
                                                 userNameOf(kOtherUser), "that account"));
  EXPECT_EQ(readFile(victim()), "root's own");
}

TEST_F(BoardAccountTest, RootsConfigurationWhereAnotherAccountCanChangeItIsRefused) {
  writeConfig("GEN\\TOP15.BBS");
  const std::string here = shownBoardDirectory(board);
  const BoardAccount other = unnamedAccount();
  const std::string user = std::to_string(other.user);
  const std::string group = std::to_string(other.group);
  const struct {
    std::uint32_t user;
    std::uint32_t group;
    mode_t mode;
    std::string err;  // empty: the run goes on as root
  } cases[] = {
      {other.user, other.group, 0755,
       refusal(here, "uid " + user, "drwxr-xr-x " + ownerNames(other.user, other.group), user, "that account")},
      {0, other.group, 0775,
       refusal(here, "group " + group, "drwxrwxr-x " + ownerNames(0, other.group), "ACCOUNT", "the board's account")},
      // Root's own group counts too: any member of it may change the folder.
      {0, 0, 0775, refusal(here, "group 0", "drwxrwxr-x " + ownerNames(0, 0), "ACCOUNT", "the board's account")},
      {0, 0, 0777, refusal(here, "every account", "drwxrwxrwx " + ownerNames(0, 0), "ACCOUNT", "the board's account")},
      {other.user, other.group, 01777,
       refusal(here, "uid " + user, "drwxrwxrwt " + ownerNames(other.user, other.group), user, "that account")},
      // A sticky folder of root's holds root's own entries for root, by
      // their exact names.
      {0, 0, 01777, ""},
      {0, 0, 01775, ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chown(board.dir.path.c_str(), c.user, c.group), 0);
    ASSERT_EQ(chmod(board.dir.path.c_str(), c.mode), 0);
    const RunResult result = runQuillory(board.dir.path.string(), {"quillory.cfg"});
    if (c.err.empty()) {
      EXPECT_EQ(result.status, 0) << std::oct << c.mode << " " << result.err;
      EXPECT_EQ(readFile(bulletinFile()), bulletin());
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
  ASSERT_EQ(stat(bulletinFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(readFile(bulletinFile()), bulletin());
}

// Another account may add entries to a sticky folder of root's (as /tmp):
// root takes from it only root's own entries by their exact names, and
// makes a new name there only while it is free.
TEST_F(BoardAccountTest, StickyFolderGivesRootOnlyItsOwnEntries) {
  const BoardAccount other = unnamedAccount();
  const std::string otherName = std::to_string(other.user);
  writeConfig("GEN\\TOP15.BBS");
  const std::string mwork = board.dir.file("BBS/MWORK");
  const std::string gen = board.dir.file("GEN");
  for (const std::string& folder : {mwork, gen}) ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  const RunResult fresh = run();
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(readFile(bulletinFile()), bulletin());
  writeFile(bulletinFile(), "last night's");
  const std::string sticky =
      ", a sticky folder that other accounts can add to; a run as root takes from it only root's own entries, by "
      "their exact names\n";

  // The board's user file as users.dat, and another account's USERS.DAT beside it.
  fs::rename(board.usersFile(), board.dir.path / "BBS" / "MWORK" / "users.dat");
  const std::string planted = UserFileBuilder().addRecord("Mallory", "", {.calls = 99}).bytes;
  writeFile(board.usersFile(), planted);
  ASSERT_EQ(chown(board.usersFile().c_str(), other.user, other.group), 0);
  expectRefusedAt(run(), "BBS\\MWORK\\USERS.DAT",
                  "quillory: cannot open the user file BBS/MWORK/USERS.DAT (BBS\\MWORK\\USERS.DAT): BBS/MWORK/USERS.DAT belongs to " +
                      otherName + ", in " + mwork + sticky);
  fs::remove(board.usersFile());
  expectRefusedAt(run(), "BBS\\MWORK\\USERS.DAT",
                  "quillory: cannot open the user file BBS/MWORK/users.dat (BBS\\MWORK\\USERS.DAT): "
                  "BBS/MWORK/users.dat matches \"USERS.DAT\" only ignoring case, in " + mwork + sticky);
  fs::rename(board.dir.path / "BBS" / "MWORK" / "users.dat", board.usersFile());
  EXPECT_EQ(readFile(bulletinFile()), "last night's");

  // A bulletin name planted before the run, as a file every account may
  // write and as a FIFO: neither is opened.
  fs::remove(bulletinFile());
  writeFile(bulletinFile(), "x");
  ASSERT_EQ(chmod(bulletinFile().c_str(), 0666), 0);
  ASSERT_EQ(chown(bulletinFile().c_str(), other.user, other.group), 0);
  const std::string refused = "quillory: cannot write the bulletin GEN/TOP15.BBS (GEN\\TOP15.BBS): GEN/TOP15.BBS belongs to " +
                              otherName + ", in " + gen + sticky;
  expectRefusedAt(run(), "GEN\\TOP15.BBS", refused);
  EXPECT_EQ(readFile(bulletinFile()), "x");
  struct stat info;
  ASSERT_EQ(stat(bulletinFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  fs::remove(bulletinFile());
  ASSERT_EQ(mkfifo(bulletinFile().c_str(), 0666), 0);
  ASSERT_EQ(chown(bulletinFile().c_str(), other.user, other.group), 0);
  const int reader = open(bulletinFile().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  expectRefusedAt(run(), "GEN\\TOP15.BBS", refused);
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);  // no writer ever opened it
  close(reader);
}

// An access list's entry, or root's own group, that lets another account
// write a folder shows in the mode's group bits: either refuses a root run.
TEST_F(BoardAccountTest, AccessListOrRootsGroupOnAFolderRefusesARootRun) {
  writeConfig("GEN\\TOP15.BBS");
  // Root's link for a door, which that account could move onto the bulletin's name.
  fs::create_symlink(victim(), bulletinFile());
  const std::string gen = board.dir.file("GEN");
  // setfacl -m u:USER:rwx GEN, in the kernel's own form.
  const auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &tag, 2);
    std::memcpy(bytes.data() + 2, &permissions, 2);
    std::memcpy(bytes.data() + 4, &id, 4);
    return bytes;
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  const std::string list = std::string("\x02\0\0\0", 4) + entry(0x01, 7, kNoId) + entry(0x02, 7, unusedIds().user) +
                           entry(0x04, 5, kNoId) + entry(0x10, 7, kNoId) + entry(0x20, 5, kNoId);
  if (setxattr(gen.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
  }
  const std::string err = refusal("GEN", "group 0", "drwxrwxr-x " + ownerNames(0, 0), "ACCOUNT", "the board's account");
  expectRefusedAtTheConfiguration(run(), err);
  EXPECT_EQ(readFile(victim()), "root's own");
  ASSERT_EQ(removexattr(gen.c_str(), "system.posix_acl_access"), 0);
  ASSERT_EQ(chmod(gen.c_str(), 0775), 0);
  expectRefusedAtTheConfiguration(run(), err);
  EXPECT_EQ(readFile(victim()), "root's own");
}

// The board's account moves a link of root's onto the configuration's name:
// it points at a third account's configuration, which root would read and
// whose owner it would become.
TEST_F(BoardAccountTest, RootsLinkMovedOntoTheConfigurationIsNotFollowed) {
  const BoardAccount board_account = unnamedAccount();
  const std::uint32_t third = unusedIds().thirdUser;
  fs::create_directory(board.dir.path / "third");
  const std::string stolen = board.dir.file("STOLEN.BBS");
  const std::string thirdConfig = "BBS\r\n" + stolen + "\r\n\r\n\r\n\r\n\r\n\r\n";
  writeFile(board.dir.file("third/secret.cfg"), thirdConfig);
  ASSERT_EQ(chmod(board.dir.file("third/secret.cfg").c_str(), 0600), 0);
  ASSERT_EQ(chown(board.dir.file("third/secret.cfg").c_str(), third, board_account.group), 0);
  ASSERT_EQ(chmod(board.dir.file("third").c_str(), 0700), 0);
  ASSERT_EQ(chown(board.dir.file("third").c_str(), third, board_account.group), 0);
  fs::create_symlink(board.dir.file("third/secret.cfg"), config());
  ASSERT_EQ(chown(board.dir.path.c_str(), board_account.user, board_account.group), 0);
  expectRefusedAtTheConfiguration(
      run(), "quillory: cannot open the configuration quillory.cfg (QUILLORY.CFG): quillory.cfg is a link in " +
                 shownBoardDirectory(board) + ", a folder that " + std::to_string(board_account.user) +
                 " can change; a run as root follows a link only in a folder that no other account can change: point "
                 "the cron line or unit at the link's target, or copy the file there\n");
  EXPECT_FALSE(fs::exists(stolen));
  EXPECT_EQ(readFile(board.dir.file("third/secret.cfg")), thirdConfig);
}

// A root run that cannot open the current directory, or reach a folder
// above it, judges nothing as safe: it fails, with the reason.
TEST_F(BoardAccountTest, UnreachableCurrentDirectoryOrAncestorFailsClosed) {
  if (system("setpriv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv (util-linux) is not available";
  writeConfig("GEN\\TOP15.BBS");
  // A folder of a third account's that root without its capabilities cannot enter.
  const std::string locked = board.dir.file("locked");
  fs::create_directory(locked);
  ASSERT_EQ(chown(locked.c_str(), unusedIds().thirdUser, unusedIds().group), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
  const std::string users = "quillory: cannot open the user file BBS/MWORK/USERS.DAT (BBS\\MWORK\\USERS.DAT): Permission denied\n";
  expectRefusedAt(runBehind(locked, kWithoutDacCapabilities, {config()}), "BBS\\MWORK\\USERS.DAT", users);
  // uid 0 of a user namespace, to which the folder's owner is no one.
  if (system("unshare -U -r true > /dev/null 2>&1") == 0) {
    expectRefusedAt(runBehind(locked, "unshare -U -r", {config()}), "BBS\\MWORK\\USERS.DAT", users);
  }
  // A current directory that the system cannot describe (an I/O error on
  // its fstat, after the configuration's walk has entered it once).
  if (straceAvailable() && std::string(QUILLORY_EMULATOR).empty()) {
    // LeakSanitizer cannot work under ptrace, and would fail the run of its own.
    const std::string failing = "env ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P '" +
                                fs::canonical(board.dir.path).string() +
                                "' -e trace=fstat,newfstatat,statx -e inject=fstat,newfstatat,statx:error=EIO:when=2+";
    expectRefusedAt(runBehind(board.dir.path.string(), failing, {config()}), "BBS\\MWORK\\USERS.DAT",
                    "quillory: cannot open the user file BBS/MWORK/USERS.DAT (BBS\\MWORK\\USERS.DAT): Input/output "
                    "error\n");
  }
  EXPECT_FALSE(fs::exists(bulletinFile()));

  // The board inside a folder root may not search (0600), itself inside a
  // folder every account may write: the folders above cannot be judged.
  ScratchDir outer;
  ASSERT_EQ(chmod(outer.path.c_str(), 0777), 0);
  fs::create_directory(outer.path / "shut");
  const fs::path moved = outer.path / "shut" / "board";
  fs::rename(board.dir.path, moved);
  ASSERT_EQ(chmod((outer.path / "shut").c_str(), 0600), 0);
  const RunResult shut = runBehind(moved.string(), kWithoutDacCapabilities);
  ASSERT_EQ(chmod((outer.path / "shut").c_str(), 0700), 0);
  fs::rename(moved, board.dir.path);
  expectRefusedAtTheConfiguration(shut, "quillory: cannot open the configuration QUILLORY.CFG: Permission denied\n");
  EXPECT_FALSE(fs::exists(bulletinFile()));
}

// The old bulletin's permission bits are kept, never its setuid, setgid or sticky bits.
TEST_F(BoardAccountTest, OldBulletinsSpecialBitsAreNotKept) {
  writeConfig("GEN\\TOP15.BBS");
  const BoardAccount other = unnamedAccount();
  const struct {
    BoardAccount owner;  // of the configuration and the old bulletin; root's board when 0
    mode_t old;
    mode_t kept;
  } cases[] = {{{0, 0}, 06755, 0755}, {other, 02775, 0775}, {other, 01640, 0640}};
  for (const auto& c : cases) {
    writeFile(bulletinFile(), "old");
    ASSERT_EQ(chown(bulletinFile().c_str(), c.owner.user, c.owner.group), 0);
    ASSERT_EQ(chmod(bulletinFile().c_str(), c.old), 0);
    giveTo("GEN", c.owner);
    giveTo("quillory.cfg", c.owner);
    const RunResult result = run();
    EXPECT_EQ(result.status, 0) << result.err;
    struct stat info;
    ASSERT_EQ(stat(bulletinFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.kept) << std::oct << c.old;
    EXPECT_EQ(info.st_uid, c.owner.user);
    EXPECT_EQ(info.st_gid, c.owner.group);
    EXPECT_EQ(readFile(bulletinFile()), bulletin());
  }
}

// The README's upgrade step for a root cron job: the configuration given to
// the board's account, last night's bulletin still root's.
TEST_F(BoardAccountTest, UpgradedBoardSaysWhichAccountTheRunActsAs) {
  writeConfig("GEN\\TOP15.BBS");
  writeFile(bulletinFile(), "last night's");
  giveTo("quillory.cfg", kNamedAccount);
  expectRefusedAt(run(), "GEN\\TOP15.BBS",
                  "quillory: cannot write the bulletin GEN/TOP15.BBS (GEN\\TOP15.BBS): Permission denied" + actingAs(kOtherUser) + "\n");
  EXPECT_EQ(readFile(bulletinFile()), "last night's");
  // The way out: the board's files are the account's too.
  giveTo("GEN", kNamedAccount);
  giveTo("GEN/TOP15.BBS", kNamedAccount);
  const RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(bulletinFile()), bulletin());
}

// The groups the user database gives `user` (primary `group`), as the
// kernel lists them in /proc/PID/status: in order, each with a blank after it.
std::string groupsLine(std::uint32_t user, std::uint32_t group) {
  std::vector<std::uint32_t> groups = {group};
  if (const std::optional<Account> account = accountOf(user)) {
#ifdef QUILLORY_STATIC_BUILD
    groups = supplementaryGroupsOf(*account);
#else
    int count = 64;
    std::vector<gid_t> listed(static_cast<size_t>(count));
    if (getgrouplist(account->name.c_str(), group, listed.data(), &count) < 0) {
      listed.resize(static_cast<size_t>(count));
      getgrouplist(account->name.c_str(), group, listed.data(), &count);
    }
    listed.resize(static_cast<size_t>(count));
    groups.assign(listed.begin(), listed.end());
#endif
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  std::string line = "Groups:\t";
  for (const std::uint32_t g : groups) line += std::to_string(g) + " ";
  return line + "\n";
}

// The ids of a run held after the switch, as the kernel has them: the Uid,
// Gid and Groups lines of its /proc/PID/status, once its Uid is the account's.
// The run writes a FIFO whose reader takes nothing, so it waits a second.
std::string idsOfAHeldRun(Board& board, std::uint32_t user) {
  const int pid = startQuillory(board.dir.path.string(), {},
                                {.environment = {"QUILLORY_TEST_STALL_SECONDS=1"}, .timeoutSeconds = 20});
  std::string ids;
  const auto deadline = steady_clock::now() + std::chrono::seconds(10);
  const std::string uid = "\nUid:\t" + std::to_string(user) + "\t";
  while (steady_clock::now() < deadline && ids.empty()) {
    std::string status;
    try {
      status = readFile("/proc/" + std::to_string(pid) + "/status");
    } catch (const std::exception&) {
      break;
    }
    if (status.find(uid) == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
  if (!std::string(QUILLORY_EMULATOR).empty()) GTEST_SKIP() << "the emulator, not the program, is the process";
  for (const BoardAccount account : {kNamedAccount, unnamedAccount()}) {
    const std::string user = std::to_string(account.user);
    const std::string group = std::to_string(account.group);
    giveTo("GEN", account);
    writeConfig("GEN\\TOP15.BBS");
    giveTo("quillory.cfg", account);
    ASSERT_EQ(mkfifo(bulletinFile().c_str(), 0600), 0);
    giveTo("GEN/TOP15.BBS", account);
    const SilentReader reader(bulletinFile());
    EXPECT_EQ(idsOfAHeldRun(board, account.user),
              "Uid:\t" + user + "\t" + user + "\t" + user + "\t" + user + "\nGid:\t" + group + "\t" + group + "\t" +
                  group + "\t" + group + "\n" + groupsLine(account.user, account.group))
        << account.user;
    fs::remove(bulletinFile());
  }
}

}  // namespace
}  // namespace quillory
