// The whole program writing the bulletin, checked against bulletins written
// out by hand.

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/board.h"
#include "testing/expected_bulletin.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

// Runs of the real binary, checked against bulletins written out by hand.
class BulletinRunTest : public ::testing::Test {
 protected:
  // The two users lead different columns, and their numbers sit at the edges of the row format.
  // 1000000 uploads need seven digits in a six-digit field, 1999 kilobytes must be cut to 1.9 and
  // not rounded to 2.0, and 10000000 kilobytes become 10000.0, one digit too many for "####.#". No
  // configuration is written here, so a test has to write one before it calls run().
  void SetUp() override {
    UserFileBuilder users;
    users.addRecord("Ann Smith", "", {.calls = 42, .uploads = 7, .downloads = 1234, .uploadKilobytes = 123456,
                                      .downloadKilobytes = 10000000, .messages = 999999})
        .addRecord("Bob", "", {.calls = 9, .uploads = 1000000, .downloads = 1, .uploadKilobytes = 1999,
                               .downloadKilobytes = 9999999, .messages = 5});
    board.writeUsers(users.bytes);
  }

  RunResult run() { return runQuillory(board.dir.path.string()); }
  // Reads the board's standard bulletin file whatever path the configuration names, which lets the
  // failure tests check that the old bulletin is untouched.
  std::string bulletin() const { return readFile(board.bulletinFile()); }
  // Replaces the configuration with one that differs from the standard one in the bulletin path.
  // It returns the path so that the call can stand as the argument of expectBulletinFailure, which
  // needs the configuration in place before it runs the program.
  std::string configWithBulletin(const std::string& path) {
    board.writeConfig({"BBS", path, "", "@X09", "@X0E", "@X0B", "@X0A"});
    return path;
  }
  // Runs the program once and expects the failure on both streams: the console names the path as
  // configured, while the error stream carries `reason`. The reason follows "the bulletin "
  // directly, so it has to bring its own path and colon.
  void expectBulletinFailure(const std::string& path, const std::string& reason) {
    const RunResult result = run();
    EXPECT_EQ(result.status, 1) << path;
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + path + "\n") << path;
    EXPECT_EQ(result.err, "quillory: cannot write the bulletin " + reason + "\n") << path;
  }
  // Sorted because a directory iterator gives no fixed order. Comparing the whole list also
  // reveals a temporary file or a new directory left behind by a run.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(board.dir.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  Board board;
};

// Spelled out byte by byte so that the expected text does not rest on expectedBulletin alone. A
// name fills 16 places and a number 6; Bob's 1000000 does not fit and is written as "%1000000",
// which pushes the rest of the row two places to the right.
const std::string kFirstRowByHand =
    "@X09\xB3 @X0BAnn Smith        @X0A    42 @X09\xB3 @X0BBob              @X0A%1000000 @X09\xB3 "
    "@X0BAnn Smith        @X0A  1234 @X09\xB3@X0F\r\n";
// Ann Smith leads all three columns here. Her 123456 kilobytes show as 123.4 and her 10000000 as
// "%10000.0", eight characters in a field of six.
const std::string kSecondRowByHand =
    "@X09\xB3 @X0BAnn Smith        @X0A999999 @X09\xB3 @X0BAnn Smith        @X0A 123.4 @X09\xB3 "
    "@X0BAnn Smith        @X0A%10000.0 @X09\xB3@X0F\r\n";

TEST_F(BulletinRunTest, SmallBoardByteForByte) {
  board.writeStandardConfig();
  const RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kBanner));
  EXPECT_EQ(result.err, "");
  // Each inner list is one row across the three columns, and each column is ranked separately, so
  // Bob can stand first in uploads while Ann Smith is first in calls and downloads.
  const std::string expected = expectedBulletin(
      {},
      {{whole("Ann Smith", 42), whole("Bob", 1000000), whole("Ann Smith", 1234)},
       {whole("Bob", 9), whole("Ann Smith", 7), whole("Bob", 1)}},
      {{whole("Ann Smith", 999999), {"Ann Smith", " 123.4"}, {"Ann Smith", "%10000.0"}},
       {whole("Bob", 5), {"Bob", "   1.9"}, {"Bob", "9999.9"}}});
  EXPECT_EQ(bulletin(), expected);
  // The leading CR LF ties the handwritten row to the start of a line.
  EXPECT_NE(expected.find("\r\n" + kFirstRowByHand), std::string::npos);
  EXPECT_NE(expected.find("\r\n" + kSecondRowByHand), std::string::npos);
  // Two tables of 15 rows and four frame or heading lines make 38; the clear-screen, pause and
  // closing lines bring the total to 41.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 41);
  EXPECT_EQ(entries(), (std::vector<std::string>{"BBS", "TOP15.BBS", "quillory.cfg"}));
}

TEST_F(BulletinRunTest, FrameColourAsWrittenInTheFixedLines) {
  // An empty frame colour and an unfinished code are both shorter than the usual four bytes.
  // Borders and headings append the setting as it is, so they must neither pad nor complete it.
  for (const std::string frame : {"", "@X"}) {
    board.writeStandardConfig("", frame);
    ASSERT_EQ(run().status, 0);
    Colours colours;
    colours.frame = frame;
    const std::string text = bulletin();
    // 7 is the length of "@CLS@" with its CR LF, and 2 covers the corner and the first byte of the
    // border line.
    EXPECT_EQ(text.substr(0, 7 + frame.size() + 2), "@CLS@\r\n" + frame + "\xDA\xC4") << frame;
    EXPECT_EQ(text, expectedBulletin(colours,
                                     {{whole("Ann Smith", 42), whole("Bob", 1000000), whole("Ann Smith", 1234)},
                                      {whole("Bob", 9), whole("Ann Smith", 7), whole("Bob", 1)}},
                                     {{whole("Ann Smith", 999999), {"Ann Smith", " 123.4"}, {"Ann Smith", "%10000.0"}},
                                      {whole("Bob", 5), {"Bob", "   1.9"}, {"Bob", "9999.9"}}}))
        << frame;
  }
}

// A user file of zero bytes is not an error: the run succeeds and both tables keep their full
// frame and all their rows, without names to rank.
TEST_F(BulletinRunTest, EmptyTables) {
  board.writeUsers("");
  board.writeStandardConfig();
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(bulletin(), expectedBulletin({}, {}, {}));
}

TEST_F(BulletinRunTest, BulletinThatCannotBeWrittenIsReportedByItsPath) {
  // ADIR gives one case a path that exists but is a directory. The old bulletin serves as the file
  // that must survive, and also as a file wrongly used as a directory in "TOP15.BBS\\SUB".
  fs::create_directory(board.dir.path / "ADIR");
  writeFile(board.bulletinFile(), "the old bulletin");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"MISSING\\TOP15.BBS", messagePaths(board, "MISSING/TOP15.BBS", "MISSING\\TOP15.BBS") +
                                 ": no entry matching \"MISSING\" in " + shownBoardDirectory(board)},
      {"ADIR", messagePaths(board, "ADIR", "ADIR") + ": Is a directory"},
      {"", ": the path names no file"},
      {"  ", " (  ): the path names no file"},
      {"TOP15.BBS\\SUB", messagePaths(board, "TOP15.BBS/SUB", "TOP15.BBS\\SUB") + ": Not a directory"},
      // A name that ends in a separator is a directory's, never the bulletin's.
      {"NEWDIR\\", messagePaths(board, kOnWindows ? "NEWDIR/" : "NEWDIR", "NEWDIR\\") +
                        ": the path ends in a separator; it must name a file"},
      {"TOP15.BBS/", messagePaths(board, kOnWindows ? "TOP15.BBS/" : "TOP15.BBS", "TOP15.BBS/") +
                        ": the path ends in a separator; it must name a file"},
  };
  for (const auto& [path, reason] : cases) {
    expectBulletinFailure(configWithBulletin(path), reason);
    // The cases share one board, so anything a failed run left behind would show up here and in
    // the cases after it. NEWDIR must not have been created either.
    EXPECT_EQ(entries(), (std::vector<std::string>{"ADIR", "BBS", "TOP15.BBS", "quillory.cfg"})) << path;
    EXPECT_TRUE(fs::is_empty(board.dir.path / "ADIR"));
    EXPECT_EQ(bulletin(), "the old bulletin");
  }
}

TEST_F(BulletinRunTest, NeverWritesOverTheUserFileOrTheConfiguration) {
  // Read before the first run, so that each case is compared with the original bytes.
  const std::string users = readFile(board.usersFile());
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {"BBS\\MWORK\\USERS.DAT", messagePaths(board, "BBS/MWORK/USERS.DAT", "BBS\\MWORK\\USERS.DAT") +
                                    ": refusing to write the bulletin over the user file"},
      // Linux shows the entries found, Windows the path as written.
      {"bbs/mwork/users.dat",
       messagePaths(board, kOnWindows ? "bbs/mwork/users.dat" : "BBS/MWORK/USERS.DAT", "bbs/mwork/users.dat") +
           ": refusing to write the bulletin over the user file"},
      {"QUILLORY.CFG", messagePaths(board, kOnWindows ? "QUILLORY.CFG" : "quillory.cfg", "QUILLORY.CFG") +
                           ": refusing to write the bulletin over the configuration"},
  };
  for (const auto& [path, reason] : cases) {
    const std::string config = configWithBulletin(path);
    // Each case writes a configuration with its own path, so the bytes to compare with are read
    // after that and before the run.
    const std::string configBytes = readFile(board.dir.file("quillory.cfg"));
    expectBulletinFailure(path, reason);
    EXPECT_EQ(readFile(board.usersFile()), users);
    EXPECT_EQ(readFile(board.dir.file("quillory.cfg")), configBytes);
  }
}

// With no record read, no spinner character stands before the message.
TEST_F(BulletinRunTest, FailureOnAnEmptyBoardIsAtColumnOne) {
  board.writeUsers("");
  configWithBulletin("MISSING\\TOP15.BBS");
  const RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - MISSING\\TOP15.BBS\n");
  // Compares the end of the error text, which leaves room for other messages before this one.
  EXPECT_TRUE(result.err.ends_with("quillory: cannot write the bulletin " +
                                   messagePaths(board, "MISSING/TOP15.BBS", "MISSING\\TOP15.BBS") +
                                   ": no entry matching \"MISSING\" in " + shownBoardDirectory(board) + "\n"))
      << result.err;
}

TEST_F(BulletinRunTest, BulletinThatAnotherUserMayNotWrite) {
  if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root, and binaries that another user can run";
  configWithBulletin("TOP15.BBS");
  writeFile(board.bulletinFile(), "the old bulletin");
  // Others may enter and list the directory, so the other user can reach the files, but may not
  // create or replace an entry in it.
  fs::permissions(board.dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  const RunResult result = runQuillory(board.dir.path.string(), {}, {.user = kOtherUser, .group = kOtherGroup});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - TOP15.BBS\n");
  EXPECT_EQ(result.err, "quillory: cannot write the bulletin TOP15.BBS: Permission denied\n");
  EXPECT_EQ(bulletin(), "the old bulletin");
}

// The console goes out before the bulletin, so a bulletin written to standard
// output, a pipe here, follows the console's text.
TEST_F(BulletinRunTest, BulletinOnStandardOutputFollowsTheConsole) {
  if (kOnWindows) GTEST_SKIP() << "needs /dev/stdout and a POSIX shell";
  configWithBulletin("/dev/stdout");
  // The pipe into cat turns /dev/stdout into a pipe for the program. The status is that of cat,
  // the last command of the pipeline, so the comparison of the text below carries the weight of
  // this test.
  const RunResult result =
      runProgram("/bin/sh", board.dir.path.string(), {"-c", shellCommandFor(QUILLORY_BINARY) + " | cat"});
  EXPECT_EQ(result.status, 0);
  // A second run with the same users and colours writes to an ordinary file and supplies the bytes
  // that the piped run should have put after the banner.
  board.writeStandardConfig();
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(result.out, std::string(kBanner) + bulletin());
}

TEST_F(BulletinRunTest, WriteFailurePartWayLeavesTheOldBulletin) {
  if (kOnWindows) GTEST_SKIP() << "needs a file-size limit (RLIMIT_FSIZE)";
  configWithBulletin("TOP15.BBS");
  writeFile(board.bulletinFile(), "the old bulletin");
  // 1000 bytes are far too few: the 30 data rows alone take at least 125 bytes each, so the write
  // fails after it has begun.
  const RunResult result = runQuillory(board.dir.path.string(), {}, {.fileSizeLimit = 1000});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - TOP15.BBS\n");
  EXPECT_EQ(result.err, "quillory: cannot write the bulletin TOP15.BBS: File too large\n");
  EXPECT_EQ(bulletin(), "the old bulletin");
  EXPECT_EQ(entries(), (std::vector<std::string>{"BBS", "TOP15.BBS", "quillory.cfg"}));
}

}  // namespace
}  // namespace quillory
