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

class RootRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canChangeOwners()) GTEST_SKIP() << "needs root, to run as root against another account";
    // Other accounts may reach the board, as on a real machine.
    ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
    board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes);
    writeFile(victim(), "root's own");
    ASSERT_EQ(chmod(victim().c_str(), 0600), 0);
    fs::create_directory(board.dir.path / "GEN");
    here = shownBoardDirectory(board);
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
  void expectRefusedAtTheConfiguration(const RunResult& result, const std::string& reason) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - QUILLORY.CFG\n");
    EXPECT_EQ(result.err, "quillory: " + reason + "\n");
  }
  void expectRefusedAt(const RunResult& result, const std::string& shownPath, const std::string& err) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + shownPath + "\n");
    EXPECT_EQ(result.err, err);
  }
  void expectOwner(const std::string& path, BoardAccount account) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_uid, account.user) << path;
    EXPECT_EQ(info.st_gid, account.group) << path;
  }

  Board board;
  std::string here;  // the board's folder, as messages name it
};

// What every refusal of a root run ends with: the rule.
constexpr std::string_view kRule = "; a run as root acts only for the one account that can change what it reads and writes: ";
std::string runItAs(const std::string& account) {
  return "run it as " + account + " (crontab -u " + account + " -e, or User=" + account + " in a drop-in of the unit)";
}
std::string oneOfThem(const std::string& account) {
  return "run it as the one of them that the board belongs to (for " + account + ": crontab -u " + account +
         " -e, or User=" + account + " in a drop-in of the unit)";
}

TEST_F(RootRunTest, ConfigurationOfTheBoardsAccountMakesTheRunThatAccount) {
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

TEST_F(RootRunTest, AnotherBoardsRootOnlyUserFileIsNotRead) {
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
// moved there onto the bulletin's name: the run acts as that account, which
// may follow it but not write what it points to.
TEST_F(RootRunTest, RootsLinkMovedOntoTheBulletinLeavesItsFileAlone) {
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
  expectRefusedAt(run(), "GEN\\TOP15.BBS",
                  "quillory: cannot write the bulletin " + victim() + " (GEN\\TOP15.BBS): Permission denied" +
                      actingAs(kOtherUser, "who can change " + here + "/GEN") + "\n");
  EXPECT_EQ(readFile(victim()), "root's own");
}

// A root-owned configuration in a folder of the board's account: the run
// acts as that account; a folder that no one account alone can change, or
// two accounts' folders, refuse it with the way out.
TEST_F(RootRunTest, ARootRunActsForTheOneAccountThatControlsItsWalks) {
  writeConfig("GEN\\TOP15.BBS");
  const BoardAccount other = unnamedAccount();
  const std::string user = std::to_string(other.user);
  const std::string group = std::to_string(other.group);
  const std::string root = userNameOf(0) + ":" + ownerNames(0, 0).substr(ownerNames(0, 0).find(':') + 1);
  const struct {
    std::uint32_t user;
    std::uint32_t group;
    mode_t mode;
    std::string refusal;  // empty: the run goes on as root
  } cases[] = {
      {0, other.group, 0775,
       here + " can be changed by the group " + group + " (drwxrwxr-x " + userNameOf(0) + ":" + group + ")" +
           std::string(kRule) + "take the write away (chmod g-w " + here + ")"},
      // Root's own group counts too: any member of it may change the folder.
      {0, 0, 0775, here + " can be changed by the group " + ownerNames(0, 0).substr(ownerNames(0, 0).find(':') + 1) +
                       " (drwxrwxr-x " + root + ")" + std::string(kRule) + "take the write away (chmod g-w " + here + ")"},
      {0, 0, 0777, here + " can be changed by every account (drwxrwxrwx " + root + ")" + std::string(kRule) +
                       "take the write away (chmod go-w " + here + ")"},
      {other.user, other.group, 01777,
       here + " can be changed by every account (drwxrwxrwt " + user + ":" + group + ")" + std::string(kRule) +
           runItAs(user) + " or take the write away (chmod go-w " + here + ")"},
      // A sticky folder of root's holds root's own entries for root.
      {0, 0, 01777, ""},
      {0, 0, 01775, ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chown(board.dir.path.c_str(), c.user, c.group), 0);
    ASSERT_EQ(chmod(board.dir.path.c_str(), c.mode), 0);
    const RunResult result = runQuillory(board.dir.path.string(), {"quillory.cfg"});
    if (c.refusal.empty()) {
      EXPECT_EQ(result.status, 0) << std::oct << c.mode << " " << result.err;
      EXPECT_EQ(readFile(bulletinFile()), bulletin());
    } else {
      expectRefusedAtTheConfiguration(result, c.refusal);
    }
  }

  // The account's own folder: the run is that account's, which may not write root's GEN.
  ASSERT_EQ(chown(board.dir.path.c_str(), other.user, other.group), 0);
  ASSERT_EQ(chmod(board.dir.path.c_str(), 0755), 0);
  fs::remove(bulletinFile());
  expectRefusedAt(run(), "GEN\\TOP15.BBS",
                  "quillory: cannot write the bulletin GEN/TOP15.BBS (GEN\\TOP15.BBS): Permission denied" +
                      actingAs(other.user, "who can change " + here) + "\n");
  EXPECT_FALSE(fs::exists(bulletinFile()));
  ASSERT_EQ(chown(board.dir.path.c_str(), 0, 0), 0);

  // The configuration itself, writable by its group.
  ASSERT_EQ(chmod(config().c_str(), 0664), 0);
  expectRefusedAtTheConfiguration(run(), config() + " can be changed by the group " +
                                             ownerNames(0, 0).substr(ownerNames(0, 0).find(':') + 1) +
                                             " (-rw-rw-r-- " + root + ")" + std::string(kRule) +
                                             "take the write away (chmod g-w " + config() + ")");
  ASSERT_EQ(chmod(config().c_str(), 0644), 0);

  // Two accounts, one on the user file's way and one on the bulletin's:
  // refused before the configuration's warnings, and before either is opened.
  writeConfig("GEN\\TOP15.BBS", "BBS", {"EXCLUDE"});
  giveTo("BBS", kNamedAccount);
  giveTo("GEN", other);
  expectRefusedAtTheConfiguration(
      run(), here + "/BBS can be changed by " + userNameOf(kOtherUser) + " (drwxr-xr-x " +
                 ownerNames(kOtherUser, kOtherGroup) + "), and " + here + "/GEN can be changed by " + user +
                 " (drwxr-xr-x " + user + ":" + group + ")" + std::string(kRule) + oneOfThem(userNameOf(kOtherUser)));
}

TEST_F(RootRunTest, BoardThatOnlyRootCanChangeRunsAsRoot) {
  writeConfig("GEN\\TOP15.BBS");
  const RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  expectOwner(bulletinFile(), {0, 0});
  EXPECT_EQ(readFile(bulletinFile()), bulletin());
}

// Another account may add entries to a sticky folder of root's (as /tmp):
// root takes from it only root's own entries, by their exact names or, the
// name missing, the one of root's matching it ignoring case; it makes a new
// name there only while it is free.
TEST_F(RootRunTest, StickyFolderGivesRootOnlyItsOwnEntries) {
  const BoardAccount other = unnamedAccount();
  const std::string otherName = std::to_string(other.user);
  writeConfig("GEN\\TOP15.BBS");
  const std::string mwork = board.dir.file("BBS/MWORK");
  const std::string gen = board.dir.file("GEN");
  for (const std::string& folder : {mwork, gen}) ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  const RunResult fresh = run();
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(readFile(bulletinFile()), bulletin());
  const auto planted = [&](const std::string& path, const std::string& folder) {
    return path + " belongs to " + otherName + ", in " + folder + ", a sticky folder that other accounts can add to; "
           "a run as root takes from such a folder only root's own entries, and any account could have put this one "
           "there: keep the board's files in a folder that only their account can change";
  };

  // Root's users.dat is found ignoring case, and another account's entry
  // under another case beside it changes nothing.
  const std::string plantedUsers = UserFileBuilder().addRecord("Mallory", "", {.calls = 99}).bytes;
  fs::rename(board.usersFile(), board.dir.path / "BBS" / "MWORK" / "users.dat");
  writeFile(board.dir.file("BBS/MWORK/Users.dat"), plantedUsers);
  ASSERT_EQ(chown(board.dir.file("BBS/MWORK/Users.dat").c_str(), other.user, other.group), 0);
  fs::remove(bulletinFile());
  const RunResult ignoringCase = run();
  EXPECT_EQ(ignoringCase.status, 0) << ignoringCase.err;
  EXPECT_EQ(readFile(bulletinFile()), bulletin());

  // Another account's file under the exact name refuses the run, however it came there.
  writeFile(board.usersFile(), plantedUsers);
  ASSERT_EQ(chown(board.usersFile().c_str(), other.user, other.group), 0);
  writeFile(bulletinFile(), "last night's");
  expectRefusedAtTheConfiguration(run(), planted(board.usersFile(), mwork));
  fs::remove(board.usersFile());
  fs::remove(board.dir.file("BBS/MWORK/Users.dat"));
  fs::rename(board.dir.path / "BBS" / "MWORK" / "users.dat", board.usersFile());
  EXPECT_EQ(readFile(bulletinFile()), "last night's");

  // A bulletin name planted before the run, as a file every account may
  // write and as a FIFO: neither is opened.
  fs::remove(bulletinFile());
  writeFile(bulletinFile(), "x");
  ASSERT_EQ(chmod(bulletinFile().c_str(), 0666), 0);
  ASSERT_EQ(chown(bulletinFile().c_str(), other.user, other.group), 0);
  expectRefusedAtTheConfiguration(run(), planted(bulletinFile(), gen));
  EXPECT_EQ(readFile(bulletinFile()), "x");
  struct stat info;
  ASSERT_EQ(stat(bulletinFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  fs::remove(bulletinFile());
  ASSERT_EQ(mkfifo(bulletinFile().c_str(), 0666), 0);
  ASSERT_EQ(chown(bulletinFile().c_str(), other.user, other.group), 0);
  const int reader = open(bulletinFile().c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  expectRefusedAtTheConfiguration(run(), planted(bulletinFile(), gen));
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);  // no writer ever opened it
  close(reader);
  fs::remove(bulletinFile());

  // A file of root's with a second name, which any account can make where
  // the system's protected_hardlinks is off: refused.
  fs::create_hard_link(victim(), bulletinFile());
  fs::create_hard_link(board.usersFile(), board.dir.file("BBS/MWORK/second"));
  expectRefusedAtTheConfiguration(
      run(), board.usersFile() + " has 2 hard links, in " + mwork + ", a sticky folder that other accounts can add "
             "to; a run as root reads from such a folder no file with another name elsewhere, which any account "
             "could have linked there: copy it to a file of its own");
  EXPECT_EQ(readFile(victim()), "root's own");
}

// A root board in a sticky folder of root's, named in capitals as DOS names
// it: its own folders are found ignoring case.
TEST_F(RootRunTest, RootsBoardInAStickyFolderIsFoundInCapitals) {
  const BoardAccount other = unnamedAccount();
  const fs::path sticky = board.dir.path / "tmp";
  fs::create_directory(sticky);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  fs::rename(board.dir.path / "BBS", sticky / "board");
  board.writeConfig({"TMP\\BOARD", "TMP\\BOARD\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
  // Another account's folder beside it, matching the name in another case.
  fs::create_directories(sticky / "Board" / "MWORK");
  writeFile((sticky / "Board" / "MWORK" / "USERS.DAT").string(),
            UserFileBuilder().addRecord("Mallory", "", {.calls = 99}).bytes);
  for (const fs::path& path : {sticky / "Board", sticky / "Board" / "MWORK", sticky / "Board" / "MWORK" / "USERS.DAT"}) {
    ASSERT_EQ(chown(path.c_str(), other.user, other.group), 0);
  }
  const RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile((sticky / "board" / "TOP15.BBS").string()), bulletin());
  expectOwner((sticky / "board" / "TOP15.BBS").string(), {0, 0});
  EXPECT_FALSE(fs::exists(sticky / "Board" / "TOP15.BBS"));
}

// An access list's entry, or root's own group, that lets another account
// write a folder shows in the mode's group bits: either refuses a root run.
TEST_F(RootRunTest, AccessListOrRootsGroupOnAFolderRefusesARootRun) {
  writeConfig("GEN\\TOP15.BBS");
  // Root's link for a door, which that account could move onto the bulletin's name.
  fs::create_symlink(victim(), bulletinFile());
  const std::string gen = board.dir.file("GEN");
  // setfacl -m u:USER:rwx GEN, in the kernel's own form (little-endian on any host).
  const auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    std::string bytes;
    for (const auto& [value, size] : {std::pair<std::uint32_t, int>{tag, 2}, {permissions, 2}, {id, 4}}) {
      for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
    return bytes;
  };
  constexpr std::uint32_t kNoId = 0xFFFFFFFF;
  const std::string list = std::string("\x02\0\0\0", 4) + entry(0x01, 7, kNoId) + entry(0x02, 7, unusedIds().user) +
                           entry(0x04, 5, kNoId) + entry(0x10, 7, kNoId) + entry(0x20, 5, kNoId);
  if (setxattr(gen.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);
  }
  const std::string root = ownerNames(0, 0);
  expectRefusedAtTheConfiguration(run(), gen + " can be changed by the entries of its access list (drwxrwxr-x+ " + root +
                                             ")" + std::string(kRule) + "take the write away (chmod g-w " + gen + ")");
  EXPECT_EQ(readFile(victim()), "root's own");
  ASSERT_EQ(removexattr(gen.c_str(), "system.posix_acl_access"), 0);
  ASSERT_EQ(chmod(gen.c_str(), 0775), 0);
  expectRefusedAtTheConfiguration(run(), gen + " can be changed by the group " + root.substr(root.find(':') + 1) +
                                             " (drwxrwxr-x " + root + ")" + std::string(kRule) +
                                             "take the write away (chmod g-w " + gen + ")");
  EXPECT_EQ(readFile(victim()), "root's own");
}

// The board's account moves a link of root's onto the configuration's name:
// it points at a third account's configuration, which root would read and
// whose owner it would become.
TEST_F(RootRunTest, RootsLinkMovedOntoTheConfigurationIsNotFollowed) {
  const BoardAccount boardAccount = unnamedAccount();
  const std::uint32_t third = unusedIds().thirdUser;
  fs::create_directory(board.dir.path / "third");
  const std::string stolen = board.dir.file("STOLEN.BBS");
  const std::string thirdConfig = "BBS\r\n" + stolen + "\r\n\r\n\r\n\r\n\r\n\r\n";
  writeFile(board.dir.file("third/secret.cfg"), thirdConfig);
  ASSERT_EQ(chmod(board.dir.file("third/secret.cfg").c_str(), 0600), 0);
  ASSERT_EQ(chown(board.dir.file("third/secret.cfg").c_str(), third, boardAccount.group), 0);
  ASSERT_EQ(chmod(board.dir.file("third").c_str(), 0700), 0);
  ASSERT_EQ(chown(board.dir.file("third").c_str(), third, boardAccount.group), 0);
  fs::create_symlink(board.dir.file("third/secret.cfg"), config());
  ASSERT_EQ(chown(board.dir.path.c_str(), boardAccount.user, boardAccount.group), 0);
  const std::string user = std::to_string(boardAccount.user);
  const std::string group = std::to_string(boardAccount.group);
  expectRefusedAtTheConfiguration(run(), here + " can be changed by " + user + " (drwxr-xr-x " + user + ":" + group +
                                             "), and " + here + "/third can be changed by " + std::to_string(third) +
                                             " (drwx------ " + std::to_string(third) + ":" + group + ")" +
                                             std::string(kRule) + oneOfThem(user));
  EXPECT_FALSE(fs::exists(stolen));
  EXPECT_EQ(readFile(board.dir.file("third/secret.cfg")), thirdConfig);
}

// The board's account moves another account's private configuration
// (from a folder both may write) onto its own board's: root could read it,
// the account could not; refused, and the other account's files untouched.
TEST_F(RootRunTest, AnotherAccountsConfigurationMovedOntoTheBoardIsRefused) {
  const BoardAccount bbs = unnamedAccount();
  const std::uint32_t other = unusedIds().thirdUser;
  const fs::path theirs = board.dir.path / "theirs";
  fs::create_directories(theirs / "BBS" / "MWORK");
  writeFile((theirs / "BBS" / "MWORK" / "USERS.DAT").string(),
            UserFileBuilder().addRecord("Their Secret", "", {.calls = 7}).bytes);
  for (const fs::path& path : {theirs, theirs / "BBS", theirs / "BBS" / "MWORK", theirs / "BBS" / "MWORK" / "USERS.DAT"}) {
    ASSERT_EQ(chown(path.c_str(), other, bbs.group), 0);
  }
  ASSERT_EQ(chmod(theirs.c_str(), 0700), 0);
  // Their configuration, with a relative bulletin line that would land in the board's folder.
  const std::string theirConfig = theirs.string() + "\\BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A\r\n";
  writeFile(config(), theirConfig);
  ASSERT_EQ(chmod(config().c_str(), 0600), 0);
  ASSERT_EQ(chown(config().c_str(), other, bbs.group), 0);
  ASSERT_EQ(chown(board.dir.path.c_str(), bbs.user, bbs.group), 0);
  const std::string user = std::to_string(bbs.user);
  const std::string group = std::to_string(bbs.group);
  expectRefusedAtTheConfiguration(run(), here + " can be changed by " + user + " (drwxr-xr-x " + user + ":" + group +
                                             "), and " + config() + " can be changed by " + std::to_string(other) +
                                             " (-rw------- " + std::to_string(other) + ":" + group + ")" +
                                             std::string(kRule) + oneOfThem(user));
  EXPECT_FALSE(fs::exists(board.dir.path / "TOP15.BBS"));
  EXPECT_EQ(readFile(config()), theirConfig);
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(theirs)) left.push_back(entry.path().string());
  EXPECT_EQ(left.size(), 3u);
}

// The board account's own link as its configuration: the run would act as
// that account anyway, and does.
TEST_F(RootRunTest, TheAccountsOwnLinkAsItsConfigurationRuns) {
  const BoardAccount bbs = unnamedAccount();
  writeConfig("GEN\\TOP15.BBS");
  fs::rename(config(), board.dir.path / "real.cfg");
  fs::create_symlink("real.cfg", config());
  for (const char* path : {".", "quillory.cfg", "real.cfg", "GEN"}) giveTo(path, bbs);
  const RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(bulletinFile()), bulletin());
  expectOwner(bulletinFile(), bbs);
}

// A root run that cannot open the current directory, or reach a folder
// above it, judges nothing as safe: it fails, with the reason.
TEST_F(RootRunTest, UnreachableCurrentDirectoryOrAncestorFailsClosed) {
  if (system("setpriv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv (util-linux) is not available";
  writeConfig("GEN\\TOP15.BBS");
  // A folder of a third account's that root without its capabilities cannot enter.
  const std::string locked = board.dir.file("locked");
  fs::create_directory(locked);
  ASSERT_EQ(chown(locked.c_str(), unusedIds().thirdUser, unusedIds().group), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
  const std::string users = "quillory: cannot open the user file BBS/MWORK/USERS.DAT (BBS\\MWORK\\USERS.DAT): the current "
                            "directory, " + here + "/locked, cannot be opened: Permission denied\n";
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
    const RunResult result = runBehind(board.dir.path.string(), failing, {config()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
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
  expectRefusedAtTheConfiguration(shut, "cannot open the configuration QUILLORY.CFG: a run as root judges every folder "
                                        "from the current directory up to /, and the one above " +
                                            fs::canonical(outer.path).string() + "/shut cannot be reached: Permission "
                                            "denied");
  EXPECT_FALSE(fs::exists(bulletinFile()));
}

// The old bulletin's permission bits are kept, never its setuid, setgid or sticky bits.
TEST_F(RootRunTest, OldBulletinsSpecialBitsAreNotKept) {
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
    expectOwner(bulletinFile(), c.owner);
    EXPECT_EQ(readFile(bulletinFile()), bulletin());
  }
}

// A board upgraded from a root cron job: its folders the account's, its
// configuration and last night's bulletin still root's. The run acts as the
// account; the first night's message gives the whole way out in one command.
TEST_F(RootRunTest, UpgradedBoardSaysHowToGiveTheAccountItsFiles) {
  const BoardAccount bbs = unnamedAccount();
  const std::string user = std::to_string(bbs.user);
  const std::string owner = user + ":" + std::to_string(bbs.group);
  writeConfig("GEN\\TOP15.BBS");
  writeFile(bulletinFile(), "last night's");
  giveTo(".", bbs);
  giveTo("GEN", bbs);
  const std::string because = "who can change " + here;
  expectRefusedAt(run(), "GEN\\TOP15.BBS",
                  "quillory: cannot write the bulletin GEN/TOP15.BBS (GEN\\TOP15.BBS): Permission denied" +
                      actingAs(bbs.user, because) + ": give it to " + user + " (chown " + owner + " " + bulletinFile() +
                      ")\n");
  EXPECT_EQ(readFile(bulletinFile()), "last night's");
  // A configuration of root's that the account may not read says the same of itself.
  ASSERT_EQ(chmod(config().c_str(), 0600), 0);
  expectRefusedAtTheConfiguration(run(), "cannot open the configuration quillory.cfg (QUILLORY.CFG): Permission denied" +
                                             actingAs(bbs.user, because) + ": give it to " + user + " (chown " + owner +
                                             " " + config() + ")");
  ASSERT_EQ(chmod(config().c_str(), 0644), 0);
  // The way out, pasted: the run goes on as the account.
  ASSERT_EQ(system(("chown " + owner + " " + bulletinFile()).c_str()), 0);
  const RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(bulletinFile()), bulletin());
  expectOwner(bulletinFile(), bbs);
}

// A check as root switches as the run would, and tries the bulletin's
// folder with that account's rights; it writes nothing.
TEST_F(RootRunTest, CheckAsRootTriesTheBoardAsTheAccountWould) {
  const BoardAccount bbs = unnamedAccount();
  writeConfig("GEN\\TOP15.BBS");
  giveTo(".", bbs);
  const RunResult refused = runQuillory(board.dir.path.string(), {"--check"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "quillory: cannot write the bulletin GEN/TOP15.BBS (GEN\\TOP15.BBS): Permission denied" +
                             actingAs(bbs.user, "who can change " + here) + "\n");
  giveTo("GEN", bbs);
  const RunResult good = runQuillory(board.dir.path.string(), {"--check"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "would write the bulletin " + bulletinFile() + " (GEN\\TOP15.BBS) as " + std::to_string(bbs.user) +
                          ", who can change " + here + "\nnot tried: a full disk, a FIFO's reader, a systemd unit's "
                          "sandbox\n");
  EXPECT_FALSE(fs::exists(bulletinFile()));
  EXPECT_TRUE(fs::is_empty(board.dir.path / "GEN"));
}

// The user database says who else writes a folder through its group: a
// board of bbs:bbs, 0775, with a 0664 configuration, is bbs's alone while
// no other account is in its group, and refused, naming the other, once one
// is. A folder of root's that a group of admins may write is refused with
// the group's name and the write to take away.
TEST_F(RootRunTest, GroupWriteCountsTheGroupsMembers) {
  if (!canLendUserDatabase()) GTEST_SKIP() << "needs root and unshare, to lend the run a user database";
  const UnusedIds& ids = unusedIds();
  const std::string passwd = "bbs:x:" + std::to_string(ids.user) + ":" + std::to_string(ids.group) + "::" +
                             board.dir.path.string() + ":/bin/sh\n" + "sysop:x:" + std::to_string(ids.thirdUser) +
                             ":" + std::to_string(ids.thirdUser) + "::/:/bin/sh\n";
  const std::string alone = "bbs:x:" + std::to_string(ids.group) + ":\n";
  const std::string shared = "bbs:x:" + std::to_string(ids.group) + ":sysop\n";
  writeConfig("GEN\\TOP15.BBS");
  for (const char* path : {".", "quillory.cfg", "GEN"}) giveTo(path, {ids.user, ids.group});
  for (const char* path : {".", "GEN"}) ASSERT_EQ(chmod(board.dir.file(path).c_str(), 0775), 0);
  ASSERT_EQ(chmod(config().c_str(), 0664), 0);
  const RunResult own = runWithUserDatabase(QUILLORY_BINARY, board.dir.path.string(), {}, {passwd, alone});
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(own.err, "");
  expectOwner(bulletinFile(), {ids.user, ids.group});

  writeFile(bulletinFile(), "last night's");
  giveTo("GEN/TOP15.BBS", {ids.user, ids.group});
  expectRefusedAtTheConfiguration(
      runWithUserDatabase(QUILLORY_BINARY, board.dir.path.string(), {}, {passwd, shared}),
      here + " can be changed by bbs and, through its group bbs, by sysop (drwxrwxr-x bbs:bbs)" + std::string(kRule) +
          runItAs("bbs") + " or take the write away (chmod g-w " + here + ")");
  EXPECT_EQ(readFile(bulletinFile()), "last night's");

  const std::string admins = "admins:x:" + std::to_string(ids.group) + ":sysop\n";
  for (const char* path : {".", "quillory.cfg", "GEN", "GEN/TOP15.BBS"}) giveTo(path, {0, ids.group});
  ASSERT_EQ(chmod(config().c_str(), 0644), 0);
  expectRefusedAtTheConfiguration(
      runWithUserDatabase(QUILLORY_BINARY, board.dir.path.string(), {}, {passwd, admins}),
      here + " can be changed by the group admins (drwxrwxr-x root:admins)" + std::string(kRule) +
          "take the write away (chmod g-w " + here + ")");
  EXPECT_EQ(readFile(bulletinFile()), "last night's");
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

TEST_F(RootRunTest, SwitchedRunHoldsTheAccountsIdsAlone) {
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
