#include "app/run.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/shown_text.h"
#include "userfile/excluded_name_forms.h"
#include "files/file_io.h"
#include "testing/board.h"
#include "testing/expected_bulletin.h"
#ifdef _WIN32
#include <windows.h>

#include "files/windows_text.h"
#else
#include "files/user_database.h"
#endif

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

TEST(CommandLineTest, ConfigPathFromTheCommandLine) {
  const struct {
    std::string commandLine;
    std::string configPath;  // as the message shows it
    std::string lookup;      // as it is looked up
  } cases[] = {
      {"", "QUILLORY.CFG", "QUILLORY.CFG"},
      {"    ", "QUILLORY.CFG", "QUILLORY.CFG"},
      {"  c:\\bbs\\top.cfg", "C:\\BBS\\TOP.CFG", "c:\\bbs\\top.cfg"},
      {"a.cfg b.cfg", "A.CFG B.CFG", "a.cfg b.cfg"},
      {"top.cfg  ", "TOP.CFG  ", "top.cfg  "},
      {"\ttop.cfg", "\tTOP.CFG", "\ttop.cfg"},
      {"\x84t\xA4.cfg", "\x84T\xA4.CFG", "\x84t\xA4.cfg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configPathFrom(c.commandLine), c.configPath) << c.commandLine;
    EXPECT_EQ(configLookupFrom(c.commandLine), c.lookup) << c.commandLine;
  }
}

TEST(CommandLineTest, ArgumentsAreJoinedWithSingleBlanks) {
  const char* argv[] = {"quillory", "a.cfg", "", "b c"};
  EXPECT_EQ(commandLineText(1, argv), "");
  EXPECT_EQ(commandLineText(2, argv), "a.cfg");
  EXPECT_EQ(commandLineText(4, argv), "a.cfg  b c");
}

TEST(OptionsTest, OptionWordsBeforeTheConfigurationPath) {
  Board board;
  board.writeStandardConfig();
  board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes);
  writeFile(board.dir.file("-odd.cfg"), readFile(board.dir.file("quillory.cfg")));
  const std::string usage = "Usage: quillory [OPTION]... [CONFIG]\n";
  const std::string version = "quillory 1.0.0\n";
  const std::string unknownBogus = "quillory: unknown option '--bogus' (see quillory --help)\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole of it, or how the usage starts
    std::string err;
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{" --help"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"-q", "--version"}, 0, version, ""},
      {{"--quiet", "-h"}, 0, usage, ""},
      // The first that answers, whatever else is there.
      {{"--version", "--help"}, 0, version, ""},
      {{"--bogus", "--help"}, 0, usage, ""},
      {{"--bogus"}, 2, "", unknownBogus},
      {{"-q", "--bogus", "quillory.cfg"}, 2, "", unknownBogus},
      {{"--helpx"}, 2, "", "quillory: unknown option '--helpx' (see quillory --help)\n"},
      {{"-Q"}, 2, "", "quillory: unknown option '-Q' (see quillory --help)\n"},
      // Words after the path, and "--" before one that begins with a dash, are the path.
      {{"quillory.cfg", "--help"}, 1, std::string(kBanner) + "File Not Found - QUILLORY.CFG --HELP\n", ""},
      {{"--", "-odd.cfg"}, 0, std::string(kBanner), ""},
      {{"-", "x"}, 1, std::string(kBanner) + "File Not Found - - X\n", ""},
      // Quiet: nothing on standard output, the reason still on standard error.
      {{"-q"}, 0, "", ""},
      {{"--quiet", "missing.cfg"}, 1, "", ""},
  };
  for (const auto& c : cases) {
    const RunResult result = runQuillory(board.dir.path.string(), c.args);
    const std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(result.status, c.status) << shown;
    if (c.out == usage) {
      EXPECT_TRUE(result.out.starts_with(usage)) << shown << ": " << result.out;
      EXPECT_NE(result.out.find(kOnWindows ? "See quillory.txt" : "See man quillory"), std::string::npos);
    } else {
      EXPECT_EQ(result.out, c.out) << shown;
    }
    if (c.status != 1) {
      EXPECT_EQ(result.err, c.err) << shown;
    }
  }
  EXPECT_TRUE(runQuillory(board.dir.path.string(), {"--quiet", "missing.cfg"})
                  .err.starts_with("quillory: cannot open the configuration " +
                                   messagePaths(board, "missing.cfg", "missing.cfg") + ": no entry matching"));
}

// Runs of the real binary with standard output a file: what a log receives.
class ConfigRunTest : public ::testing::Test {
 protected:
  void SetUp() override { board.writeUsers(UserFileBuilder().addRecord("Ann", "Annie", {.calls = 3}).bytes); }

  RunResult run(const std::vector<std::string>& args = {}) { return runQuillory(board.dir.path.string(), args); }
  std::string cfg() const { return board.dir.file("quillory.cfg"); }
  void expectConfigFailure(const RunResult& result, const std::string& path, const std::string& reason) {
    EXPECT_EQ(result.status, 1) << reason;
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + path + "\n") << reason;
    EXPECT_EQ(result.err, "quillory: " + reason + "\n");
    EXPECT_FALSE(fs::exists(board.bulletinFile())) << reason;
  }

  Board board;
};

TEST_F(ConfigRunTest, UnusableConfigurationIsReportedWithItsReason) {
  // Linux names the entry it found, Windows the path as written.
  const std::string found = messagePaths(board, kOnWindows ? "QUILLORY.CFG" : "quillory.cfg", "QUILLORY.CFG");
  writeFile(cfg(), "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n");
  expectConfigFailure(run(), "QUILLORY.CFG", "cannot read the configuration " + found + ": has 6 lines; it needs 7");
  writeFile(cfg(), "");
  expectConfigFailure(run(), "QUILLORY.CFG", "cannot read the configuration " + found + ": has 0 lines; it needs 7");
  fs::remove(cfg());
  expectConfigFailure(run(), "QUILLORY.CFG",
                      "cannot open the configuration " + messagePaths(board, "QUILLORY.CFG", "QUILLORY.CFG") +
                          ": no entry matching \"QUILLORY.CFG\" in " + shownBoardDirectory(board));
  fs::create_directory(board.dir.path / "CFGDIR");
  expectConfigFailure(run({"cfgdir"}), "CFGDIR",
                      "cannot read the configuration " + messagePaths(board, kOnWindows ? "cfgdir" : "CFGDIR", "cfgdir") +
                          ": Is a directory; it must be a regular file or a pipe");
  if (kOnWindows) return;
  expectConfigFailure(run({"  c:\\bbs\\top.cfg"}), "C:\\BBS\\TOP.CFG",
                      "cannot open the configuration /bbs/top.cfg (c:\\bbs\\top.cfg): no entry matching \"bbs\" in /");
  expectConfigFailure(run({"/dev/zero"}), "/DEV/ZERO",
                      "cannot read the configuration /dev/zero: is a character device; it must be a regular file or a pipe");
#ifndef _WIN32
  // A FIFO by its name is refused unopened, so that a writer planted on it
  // can neither hold the run nor be let through; as a descriptor of the
  // program's own (quillory <(...)) a pipe is read.
  ASSERT_EQ(mkfifo(board.dir.file("cfg.fifo").c_str(), 0600), 0);
  {
    WaitingWriter writer(board.dir.file("cfg.fifo"));
    expectConfigFailure(run({"cfg.fifo"}), "CFG.FIFO",
                        "cannot read the configuration cfg.fifo: is a FIFO; it must be a regular file, or a pipe given "
                        "as one of the program's own descriptors");
    EXPECT_FALSE(writer.released());
  }
  board.writeStandardConfig();
  const RunResult piped =
      runProgram("/bin/sh", board.dir.path.string(), {"-c", shellCommandFor(QUILLORY_BINARY) + " /dev/fd/3 3< quillory.cfg"});
  EXPECT_EQ(piped.status, 0) << piped.err;
#endif
}

TEST_F(ConfigRunTest, UnreadableConfigurationForAnotherUser) {
  if (!canRunAsAnotherUser()) GTEST_SKIP() << "needs root, and binaries that another user can run";
  board.writeStandardConfig();
  fs::permissions(board.dir.path, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(cfg(), fs::perms::owner_read | fs::perms::owner_write);
  expectConfigFailure(runQuillory(board.dir.path.string(), {}, {.user = kOtherUser, .group = kOtherGroup}),
                      "QUILLORY.CFG", "cannot open the configuration quillory.cfg (QUILLORY.CFG): Permission denied");
}

TEST_F(ConfigRunTest, ConfigurationFromAnEndlessPipeFailsAtOnce) {
  if (kOnWindows) GTEST_SKIP() << "needs a POSIX shell and /dev/stdin";
  // `yes` writes into the pipe without end until the program has gone.
  const RunResult result = runProgram("/bin/sh", board.dir.path.string(),
                                      {"-c", "yes | " + shellCommandFor(QUILLORY_BINARY) + " /dev/stdin"});
  expectConfigFailure(result, "/DEV/STDIN", "cannot read the configuration /dev/stdin: holds more than 1048576 bytes");
}

TEST_F(ConfigRunTest, LinuxLineEndsAndAByteOrderMark) {
  for (const std::string bytes : {"BBS\nTOP15.BBS\n\n@X09\n@X0E\n@X0B\n@X0A\n",
                                  "\xEF\xBB\xBF" "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A"}) {
    writeFile(cfg(), bytes);
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(kBanner));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({}, {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}));
  }
}

// --check reads the configuration and the user file as a run does, writes
// nothing, and says what a run would write where, or why it would fail.
TEST_F(ConfigRunTest, CheckWritesNothingAndSaysWhatARunWould) {
  writeFile(board.bulletinFile(), "last night's");
  const auto modified = fs::last_write_time(board.bulletinFile());
  const auto unchanged = [&] {
    EXPECT_EQ(readFile(board.bulletinFile()), "last night's");
    EXPECT_EQ(fs::last_write_time(board.bulletinFile()), modified);
    EXPECT_EQ(std::distance(fs::directory_iterator(board.dir.path), fs::directory_iterator()), 3) << "nothing made";
  };
  const std::string wouldWrite = "would write the bulletin " +
                                 (kOnWindows ? shownHostPath(board, "TOP15.BBS")
                                             : fs::canonical(board.bulletinFile()).string()) + " (TOP15.BBS)" +
                                 "\n";
  const std::string notTried = std::string("not tried: a full disk, a FIFO's reader, ") +
                               (kOnWindows ? "a folder's access list" : "a systemd unit's sandbox") + "\n";
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
  const RunResult good = run({"--check"});
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.out, wouldWrite + notTried);
  EXPECT_EQ(good.err, "");
  unchanged();

  // Slips are warned of as a run warns of them; the run would still write.
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A", "EXCLUDE Bob"});
  const RunResult slips = run({"--check", "quillory.cfg"});
  EXPECT_EQ(slips.status, 0);
  EXPECT_EQ(slips.out, wouldWrite + notTried);
  EXPECT_EQ(slips.err, "quillory: warning: line 8 of the configuration leaves out \"Bob\", but no record has that name\n");
  unchanged();

  // What would fail fails, with the run's reason, and nothing on standard output.
  board.writeConfig({"BBS", "NEW\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
  const RunResult failing = run({"--check"});
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.out, "");
  EXPECT_EQ(failing.err, "quillory: cannot write the bulletin " + messagePaths(board, "NEW/TOP15.BBS", "NEW\\TOP15.BBS") +
                             ": no entry matching \"NEW\" in " + shownBoardDirectory(board) + "\n");
  unchanged();
  EXPECT_EQ(run({"--check", "--bogus"}).status, 2);
  // Quiet, only the exit status says it.
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
  const RunResult quiet = run({"--check", "--quiet"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  unchanged();
}

TEST_F(ConfigRunTest, ValuesAreNormalised) {
  board.writeConfig({"  BBS  ", "TOP15.BBS", "  alias ", "   @X09more", " @X0E ", "@X0B", "  @X0A"});
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({}, {{whole("Annie", 3), kEmptyWhole, kEmptyWhole}}, {}));
}

TEST_F(ConfigRunTest, UserFilePathInTheMessageIsTheNormalisedOne) {
  board.writeConfig({"  NOBBS\\  ", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F"});
  const RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - NOBBS\\\\MWORK\\USERS.DAT\n");
  EXPECT_EQ(result.err, "quillory: cannot open the user file " +
                            messagePaths(board, "NOBBS/MWORK/USERS.DAT", "NOBBS\\\\MWORK\\USERS.DAT") +
                            ": no entry matching \"NOBBS\" in " + shownBoardDirectory(board) + "\n");
}

TEST_F(ConfigRunTest, ControlBytesInPathsAreShownAsQuestionMarks) {
  const RunResult result = run({"\x1b[2J.cfg"});
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - ?[2J.CFG\n");
  EXPECT_EQ(result.err, "quillory: cannot open the configuration " + messagePaths(board, "?[2J.cfg", "?[2J.cfg") +
                            ": no entry matching \"?[2J.cfg\" in " + shownBoardDirectory(board) + "\n");
}

// Outside text is shown by its kind's rule in every message: the
// configuration's lines as CP437, the command line's as UTF-8, so that no
// control character (C0, DEL, C1, raw or encoded) reaches the terminal.
TEST_F(ConfigRunTest, OutsideTextIsShownByItsKindsRule) {
  if (kOnWindows) GTEST_SKIP() << "Windows shows the CP437 bytes its console shows";
  const struct {
    std::string bytes;
    std::string asConfigured;
    std::string asCommandLine;
  } cases[] = {
      {"\x1b[2J", "?[2J", "?[2J"},
      {"\x7f", "?", "?"},
      {"\x9b", "\u00A2", "?"},                // raw 0x9B, CSI to an 8-bit terminal
      {"\xC2\x9B", "\u252C\u00A2", "?"},      // U+009B encoded, CSI to a UTF-8 one
      {"\xC3\xA4", "\u251C\u00F1", "\u00E4"},  // a UTF-8 letter
      {"\x84", "\u00E4", "?"},                // a CP437 letter
  };
  const std::string here = shownBoardDirectory(board);
  for (const auto& c : cases) {
    // A bulletin in a folder that is not there: configured text.
    board.writeConfig({"BBS", "NO" + c.bytes + "\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
    const std::string folder = "NO" + c.asConfigured;
    const RunResult configured = run();
    EXPECT_EQ(configured.out, std::string(kBanner) + "File Not Found - " + folder + "\\TOP15.BBS\n") << c.bytes;
    EXPECT_EQ(configured.err, "quillory: cannot write the bulletin " + folder + "/TOP15.BBS (" + folder +
                                  "\\TOP15.BBS): no entry matching \"" + folder + "\" in " + here + "\n")
        << c.bytes;
    // A configuration named on the command line that is not there, and an
    // unknown option: command-line text.
    const RunResult named = run({"cfg" + c.bytes});
    EXPECT_EQ(named.out, std::string(kBanner) + "File Not Found - CFG" + c.asCommandLine + "\n") << c.bytes;
    EXPECT_EQ(named.err, "quillory: cannot open the configuration cfg" + c.asCommandLine + ": no entry matching \"cfg" +
                             c.asCommandLine + "\" in " + here + "\n")
        << c.bytes;
    EXPECT_EQ(run({"--x" + c.bytes}).err, "quillory: unknown option '--x" + c.asCommandLine + "' (see quillory --help)\n");
    EXPECT_EQ(runProgram(QUILLORY_VIEW_BINARY, board.dir.path.string(), {"--x" + c.bytes}).err,
              "quillory-view: unknown option '--x" + c.asCommandLine + "' (see quillory-view --help)\n");
  }
  // A folder named as configured, found, and a name missing in it: the
  // folder's own name is the configured one, shown by that rule.
  fs::create_directory(board.dir.path / "D\x84");
  board.writeConfig({"BBS", "D\x84\\NO\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"});
  EXPECT_EQ(run().err, "quillory: cannot write the bulletin D\u00E4/NO/TOP15.BBS (D\u00E4\\NO\\TOP15.BBS): no entry "
                       "matching \"NO\" in " + here + "/D\u00E4\n");
}

TEST_F(ConfigRunTest, BulletinPathKeepsItsLeadingBlanks) {
  board.writeConfig({"BBS", "  top15.bbs  ", "", "@X09", "@X0E", "@X0B", "@X0A"});
  ASSERT_EQ(run().status, 0);
  EXPECT_TRUE(fs::exists(board.dir.path / "  top15.bbs"));
}

TEST_F(ConfigRunTest, CommandLineNamesTheConfiguration) {
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"}, "a.cfg b.cfg");
  EXPECT_EQ(run({"a.cfg", "b.cfg"}).status, 0);
  EXPECT_EQ(run({"  A.CFG B.CFG"}).status, 0);
}

// A board kept for a DOS emulator: its configuration names drive C:, which
// a DRIVE line puts in a folder of the host (here a relative one).
TEST_F(ConfigRunTest, DriveLineFindsTheBoardInTheEmulatorsFolder) {
  fs::create_directories(board.dir.path / "dos" / "bbs" / "mwork");
  fs::rename(board.usersFile(), board.dir.path / "dos" / "bbs" / "mwork" / "users.dat");
  for (const std::string usersLine : {"C:\\BBS", "c:BBS"}) {
    board.writeConfig({usersLine, "C:\\BBS\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F", "DRIVE C: dos"});
    const RunResult result = run();
    EXPECT_EQ(result.status, 0) << usersLine << ": " << result.err;
    EXPECT_EQ(result.err, "") << usersLine;
    EXPECT_NE(readFile(board.dir.file("dos/bbs/TOP15.BBS")).find("Ann"), std::string::npos) << usersLine;
    fs::remove(board.dir.path / "dos" / "bbs" / "TOP15.BBS");
  }
  // The drive's folder is a floor for "..", as C:\.. is C:\ on DOS; below
  // it ".." goes up as ever.
  board.writeConfig({"C:\\..\\..\\BBS", "C:\\BBS\\..\\..\\..\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F",
                     "DRIVE C: dos"});
  const RunResult floored = run();
  EXPECT_EQ(floored.status, 0) << floored.err;
  EXPECT_NE(readFile(board.dir.file("dos/TOP15.BBS")).find("Ann"), std::string::npos);
  EXPECT_FALSE(fs::exists(board.dir.path / "TOP15.BBS"));
  EXPECT_FALSE(fs::exists(board.dir.path.parent_path() / "TOP15.BBS"));
  // Messages show the host path tried and the configured path.
  board.writeConfig({"C:\\BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F", "DRIVE C: elsewhere"});
  const RunResult missing = run();
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "quillory: cannot open the user file " +
                            messagePaths(board, "elsewhere/BBS/MWORK/USERS.DAT", "C:\\BBS\\MWORK\\USERS.DAT") +
                            ": no entry matching \"elsewhere\" in " + shownBoardDirectory(board) + "\n");
}

// The slips that used to end in a message about something else are named
// where they happen: a drive letter no DRIVE line maps, a keyword with its
// blank forgotten.
TEST_F(ConfigRunTest, SlipsAreNamedWhereTheyHappen) {
  board.writeConfig({"C:\\BBS", "C:\\BBS\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F", "DRIVE D: dos",
                     "EXCLUDESysop", "DRIVEC: dos", "Drivers for the modem"});
  const RunResult result = run();
  EXPECT_EQ(result.status, 1);
  const std::string notes =
      "quillory: warning: line 9 of the configuration, \"EXCLUDESysop\", is read as a note; put a blank after "
      "EXCLUDE\n"
      "quillory: warning: line 10 of the configuration, \"DRIVEC: dos\", is read as a note; did you mean DRIVE?\n"
      "quillory: warning: line 11 of the configuration, \"Drivers for the modem\", is read as a note; put a blank "
      "after DRIVE\n";
  // Windows has a real drive C: of its own.
  if (kOnWindows) {
    EXPECT_TRUE(result.err.starts_with(notes + "quillory: cannot open the user file")) << result.err;
    return;
  }
  const std::string unmapped = ":, which no DRIVE line maps (line 8 maps D:); it is looked up without it\n";
  EXPECT_EQ(result.err, notes + "quillory: warning: line 1 of the configuration begins with C" + unmapped +
                            "quillory: warning: line 2 of the configuration begins with C" + unmapped +
                            "quillory: cannot open the user file /BBS/MWORK/USERS.DAT (C:\\BBS\\MWORK\\USERS.DAT): "
                            "no entry matching \"BBS\" in /\n");
}

// A configuration whose first seven lines show a line missing or added
// writes nothing: last night's bulletin stays, and nothing is left beside
// it. A value below the seventh line alone only warns.
TEST_F(ConfigRunTest, ShiftedConfigurationWritesNothing) {
  const std::string shift = "; the first seven lines are read by position: is a line missing or added above it?\n";
  const std::string noted = "is read as a note" + shift;
  const struct {
    std::vector<std::string> lines;
    std::string err;
  } cases[] = {
      // A blank line where ALIAS belongs, ALIAS a line too low.
      {{"BBS", "TOP15.BBS", "", "ALIAS", "@X09", "@X0E", "@X0B", "@X0F"},
       "quillory: warning: line 4 of the configuration, \"ALIAS\", is ALIAS, where a colour code belongs" + shift +
           "quillory: warning: line 8 of the configuration, \"@X0F\", " + noted +
           "quillory: cannot use the configuration " + messagePaths(board, kOnWindows ? "QUILLORY.CFG" : "quillory.cfg", "QUILLORY.CFG") +
           ": line 4 is out of place"},
      // ALIAS left out: every line from the third one too high.
      {{"BBS", "TOP15.BBS", "@X09", "@X0E", "@X0B", "@X0F", "DRIVE C: /dos"},
       "quillory: warning: line 3 of the configuration, \"@X09\", is a colour code, where the name mode (ALIAS) "
       "belongs" + shift +
           "quillory: warning: line 7 of the configuration, \"DRIVE C: /dos\", is a DRIVE line, where a colour code "
           "belongs" + shift +
           "quillory: cannot use the configuration " + messagePaths(board, kOnWindows ? "QUILLORY.CFG" : "quillory.cfg", "QUILLORY.CFG") +
           ": lines 3 and 7 are out of place"},
      {{"BBS", "@X09", "", "@X0E", "@X0B", "EXCLUDE Sysop", "@X0F"},
       "quillory: warning: line 2 of the configuration, \"@X09\", is a colour code, where the bulletin's path "
       "belongs" + shift +
           "quillory: warning: line 6 of the configuration, \"EXCLUDE Sysop\", is an EXCLUDE line, where a colour "
           "code belongs" + shift +
           "quillory: cannot use the configuration " + messagePaths(board, kOnWindows ? "QUILLORY.CFG" : "quillory.cfg", "QUILLORY.CFG") +
           ": lines 2 and 6 are out of place"},
  };
  writeFile(board.bulletinFile(), "last night's");
  for (const auto& c : cases) {
    board.writeConfig(c.lines);
    const RunResult result = run();
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - QUILLORY.CFG\n");
    EXPECT_EQ(result.err, c.err + " (see the warnings above); the first seven lines are read by position, and no "
                                  "bulletin is written until they are in place\n");
    EXPECT_EQ(readFile(board.bulletinFile()), "last night's");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(board.dir.path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BBS", "TOP15.BBS", "quillory.cfg"}));
  }
  // A colour code kept as a note below the seventh line, a keyword on the
  // first lines, and a bulletin named EXCLUDE.BBS: the run goes on.
  board.writeConfig({"BBS", "EXCLUDE.BBS", "EXCLUDE Sysop", "@X09", "@X0E", "@X0B", "@X0F", "@X07"});
  const RunResult spare = run();
  EXPECT_EQ(spare.status, 0) << spare.err;
  EXPECT_EQ(spare.err, "quillory: warning: line 3 of the configuration, \"EXCLUDE Sysop\", is an EXCLUDE line, "
                       "where the name mode (ALIAS) belongs" + shift +
                           "quillory: warning: line 8 of the configuration, \"@X07\", " + noted);
  EXPECT_NE(readFile(board.dir.file("EXCLUDE.BBS")).find("Ann"), std::string::npos);
}

// Notes most likely meant as something else are still notes, each with one
// warning: a keyword misspelt or behind a tab, a value below the seventh line.
TEST_F(ConfigRunTest, NotesMeantAsSomethingElseAreWarnedOf) {
  const std::string asNote = "quillory: warning: line ";
  const std::string shifted =
      "is read as a note; the first seven lines are read by position: is a line missing or added above it?\n";
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A", "EXLCUDE Ann", "\tEXCLUDE Ann",
                     "DIRVE C: /x", "@X0F", " alias ", "INCLUDE Ann", "ARRIVE", "a note"});
  const RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kBanner));
  EXPECT_EQ(result.err,
            asNote + "8 of the configuration, \"EXLCUDE Ann\", is read as a note; did you mean EXCLUDE?\n" +
                asNote + "9 of the configuration, \"?EXCLUDE Ann\", is read as a note; a tab is not a blank: " +
                "begin the line with the word or with spaces\n" +
                asNote + "10 of the configuration, \"DIRVE C: /x\", is read as a note; did you mean DRIVE?\n" +
                asNote + "11 of the configuration, \"@X0F\", " + shifted +
                asNote + "12 of the configuration, \" alias \", " + shifted);
  EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({}, {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}));

}

// A blank line, or a note, among the colour lines pushes the last colour
// below them: every data row would be wider, and nothing is written. An
// empty colour line alone is written as it is, with a warning.
TEST_F(ConfigRunTest, ColoursPushedBelowTheSeventhLineWriteNothing) {
  const std::string shifted = "the first seven lines are read by position: is a line missing or added above it?\n";
  const std::vector<std::string> colours = {"@X09", "@X0E", "@X0B", "@X0A"};
  // Linux names the entry it found, Windows the path as written.
  const std::string config = messagePaths(board, kOnWindows ? "QUILLORY.CFG" : "quillory.cfg", "QUILLORY.CFG");
  struct Case {
    size_t line;          // 4 to 7: where the blank line or the note goes
    std::string pushed;   // what is there
  };
  const Case cases[] = {{4, ""}, {5, "   "}, {6, ""}, {7, ""}, {4, "colours:"}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"BBS", "TOP15.BBS", ""};
    lines.insert(lines.end(), colours.begin(), colours.end());
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(c.line - 1), c.pushed);
    board.writeConfig(lines);
    writeFile(board.bulletinFile(), "last night's");
    const RunResult result = run();
    const std::string line = std::to_string(c.line);
    EXPECT_EQ(result.status, 1) << line;
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - QUILLORY.CFG\n");
    EXPECT_EQ(result.err, "quillory: warning: line " + line + " of the configuration, \"" + c.pushed + "\", " +
                              (c.pushed.empty() || c.pushed == "   " ? "is empty" : "is no colour code") +
                              ", where a colour code belongs, and line 8 is one; " + shifted +
                              "quillory: warning: line 8 of the configuration, \"@X0A\", is read as a note; " +
                              shifted + "quillory: cannot use the configuration " + config + ": line " +
                              line + " is out of place (see the warnings above); the first seven lines are read by "
                              "position, and no bulletin is written until they are in place\n");
    EXPECT_EQ(readFile(board.bulletinFile()), "last night's") << line;
    EXPECT_EQ(std::distance(fs::directory_iterator(board.dir.path), fs::directory_iterator()), 3) << "no temporary left";
  }
  // The fifth line empty alone: the headings have no colour code, and the run goes on.
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "", "@X0B", "@X0A", "a note"});
  const RunResult alone = run();
  EXPECT_EQ(alone.status, 0);
  EXPECT_EQ(alone.err, "quillory: warning: line 5 of the configuration, \"\", is empty: no colour code is written in "
                       "front of the column headings\n");
  EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({"@X09", "", "@X0B", "@X0A"},
                                                             {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}));
}

// A configuration of the board account's with thousands of slips alike
// (or one huge line) gives a few warnings of each kind, never all of them.
TEST_F(ConfigRunTest, ManyWarningsAlikeAreCounted) {
  std::vector<std::string> lines = {"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"};
  for (int i = 0; i < 3000; ++i) lines.push_back("@X0F");
  lines.push_back("EXLCUDE Ann");
  lines.push_back("EXCLUDE " + std::string(5000, 'Z'));
  board.writeConfig(lines);
  const RunResult result = run();
  EXPECT_EQ(result.status, 0);
  std::string expected;
  const std::string shifted =
      "is read as a note; the first seven lines are read by position: is a line missing or added above it?\n";
  for (int line = 8; line < 28; ++line) {
    expected += "quillory: warning: line " + std::to_string(line) + " of the configuration, \"@X0F\", " + shifted;
  }
  expected += "quillory: warning: ... and 2980 more like it\n";
  expected += "quillory: warning: line 3008 of the configuration, \"EXLCUDE Ann\", is read as a note; did you mean "
              "EXCLUDE?\n";
  expected += "quillory: warning: line 3009 of the configuration leaves out \"" + std::string(100, 'Z') +
              "...\", but no record has that name\n";
  EXPECT_EQ(result.err, expected);
}

// Thousands of EXCLUDE names that no record has: twenty warnings, then how many more.
TEST_F(ConfigRunTest, ManyUnmatchedNamesAreCounted) {
  std::vector<std::string> lines = {"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"};
  for (int i = 0; i < 20000; ++i) lines.push_back("EXCLUDE Nobody " + std::to_string(i));
  board.writeConfig(lines);
  const RunResult result = run();
  EXPECT_EQ(result.status, 0);
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    expected += "quillory: warning: line " + std::to_string(i + 8) + " of the configuration leaves out \"Nobody " +
                std::to_string(i) + "\", but no record has that name\n";
  }
  EXPECT_EQ(result.err, expected + "quillory: warning: ... and 19980 more like it\n");
}

// UTF-16 without a byte-order mark reads as its ASCII once its NULs are
// dropped: it runs as it did, with one warning that says what the file is,
// in place of the hint that a name may have been saved as ANSI.
TEST_F(ConfigRunTest, Utf16WithoutAMarkIsNamed) {
  const std::string text = "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A\r\nEXCLUDE D\xE4mon\r\nEXCLUDE Ann\r\n";
  std::string little;
  std::string big;
  for (const char c : text) {
    little += std::string{c, '\0'};
    big += std::string{'\0', c};
  }
  // Windows reads the name in its ANSI code page too, and shows it so.
  const std::string name = kOnWindows ? "D\xC3\xA4mon" : "D" + shownCp437Text("\xE4") + "mon";
  for (const std::string& bytes : {little, big}) {
    writeFile(cfg(), bytes);
    const RunResult result = run();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "quillory: warning: the configuration looks like UTF-16 text without a byte-order mark (a NUL "
                          "at every other byte of its first line): its ASCII text is read, any other character is "
                          "not; save it as plain text (ANSI or UTF-8)\n"
                          "quillory: warning: line 8 of the configuration leaves out \"" +
                              name + "\", but no record has that name\n");
    EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({}, {}, {}));
  }
}

// Notepad's "Unicode" is UTF-16, in either byte order: said so, not read as
// a path of NULs.
TEST_F(ConfigRunTest, Utf16ConfigurationIsRefusedWithTheWayOut) {
  const std::string found = messagePaths(board, kOnWindows ? "QUILLORY.CFG" : "quillory.cfg", "QUILLORY.CFG");
  const std::string text = "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A\r\n";
  std::string little = "\xFF\xFE";
  std::string big = "\xFE\xFF";
  for (const char c : text) {
    little += std::string{c, '\0'};
    big += std::string{'\0', c};
  }
  for (const std::string& bytes : {little, big}) {
    writeFile(cfg(), bytes);
    expectConfigFailure(run(), "QUILLORY.CFG",
                        "cannot read the configuration " + found +
                            ": is UTF-16 text; save it as plain text (ANSI or UTF-8)");
  }
}

// A host path from a home directory, as an emulator's mount line has it:
// the user database's home of the account the run acts as, or of the
// account named, whatever $HOME says. On Windows "~" is a folder's name.
TEST_F(ConfigRunTest, DriveLineFromAHomeDirectory) {
  const std::vector<std::string> seven = {"C:\\BBS", "C:\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F"};
  const auto withDrive = [&](const std::string& line) {
    std::vector<std::string> lines = seven;
    lines.push_back(line);
    return lines;
  };
#ifdef _WIN32
  fs::create_directories(board.dir.path / "~" / "BBS" / "MWORK");
  fs::rename(board.usersFile(), board.dir.path / "~" / "BBS" / "MWORK" / "USERS.DAT");
  board.writeConfig(withDrive("DRIVE C: ~"));
  const RunResult result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(board.dir.path / "~" / "TOP15.BBS"));
#else
  const std::optional<Account> entry = accountOf(geteuid());
  ASSERT_TRUE(entry) << "the test's own account has no entry";
  // From the home directory up to the root, then down to the board.
  std::string fromHome;
  for (const auto& part : fs::path(entry->home).relative_path()) {
    if (!part.empty()) fromHome += "../";
  }
  fromHome += board.dir.path.relative_path().string();
  const std::string named = std::string("~").append(entry->name).append("/");
  for (const std::string& prefix : {std::string("~/"), named}) {
    board.writeConfig(withDrive("DRIVE C: " + prefix + fromHome));
    const RunResult result = runQuillory(board.dir.path.string(), {}, {.environment = {"HOME=/nonexistent"}});
    EXPECT_EQ(result.status, 0) << prefix << ": " << result.err;
    EXPECT_NE(readFile(board.bulletinFile()).find("Ann"), std::string::npos) << prefix;
    fs::remove(board.bulletinFile());
  }
  board.writeConfig(withDrive("DRIVE c: ~nosuchaccount/dos"));
  expectConfigFailure(run(), "QUILLORY.CFG",
                      "line 8 of the configuration maps C: to ~nosuchaccount/dos, but the user database has no "
                      "account nosuchaccount");
#endif
}

// An EXCLUDE name that matched no record is said after the pass, by its line.
TEST_F(ConfigRunTest, ExcludedNameThatMatchedNoRecordIsReported) {
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F", "EXCLUDE annie", "EXCLUDE Anne"});
  const RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kBanner));
  EXPECT_EQ(result.err, "quillory: warning: line 9 of the configuration leaves out \"Anne\", but no record has that name\n");
}

// A name saved by a UTF-8 editor leaves out the record of its CP437 form,
// and its warning shows it as typed; a name with a character CP437 lacks is
// taken as CP437, as before.
// A name saved as ANSI (cp1252, Notepad on XP) or Latin-1 is not UTF-8:
// Windows also reads it in its ANSI code page, and a name that matched no
// one says how to save it.
TEST_F(ConfigRunTest, ExcludedNamesSavedAsAnsi) {
  board.writeUsers(
      UserFileBuilder().addRecord("J\x94rg", "", {.calls = 5}).addRecord("Ann", "", {.calls = 3}).bytes);
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A", "EXCLUDE J\xF6rg", "EXCLUDE Bj\xF6rn"});
  const RunResult result = run();
  EXPECT_EQ(result.status, 0);
  const std::string none = "\", but no record has that name" + std::string(kNotUtf8Hint) + "\n";
  const bool ansi = utf8FromSystemCodePage("\xF6") == "\xC3\xB6";
  if (ansi) {
    EXPECT_EQ(result.err, "quillory: warning: line 9 of the configuration leaves out \"Bj\xC3\xB6rn" + none);
    EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({}, {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}));
  } else {
    // As CP437, 0xF6 is a division sign.
    const std::string sign = kOnWindows ? "\xF6" : "\xC3\xB7";
    EXPECT_EQ(result.err, "quillory: warning: line 8 of the configuration leaves out \"J" + sign + "rg" + none +
                              "quillory: warning: line 9 of the configuration leaves out \"Bj" + sign + "rn" + none);
  }
}

TEST_F(ConfigRunTest, ExcludedNamesTypedInUtf8) {
  board.writeUsers(
      UserFileBuilder().addRecord("D\x84mon", "", {.calls = 5}).addRecord("Ann", "", {.calls = 3}).bytes);
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A", "EXCLUDE D\xC3\xA4MON",
                     "EXCLUDE D\xC3\xBCmon", "EXCLUDE D\xC5\x82mon"});
  const RunResult result = run();
  EXPECT_EQ(result.status, 0);
  const std::string warning = "quillory: warning: line ";
  const std::string none = "\", but no record has that name\n";
  // Windows shows the bytes as they are, to a console of CP437.
  EXPECT_EQ(result.err, warning + "9 of the configuration leaves out \"D\xC3\xBCmon" + none + warning +
                            "10 of the configuration leaves out \"D" +
                            (kOnWindows ? "\xC5\x82" : "\u253C\u00E9") + "mon" + none);
  EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({}, {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}));
}

// The path as typed is found first, though the message shows it upper-cased.
TEST_F(ConfigRunTest, TwinDirectoriesReadTheOneAsTyped) {
  if (kOnWindows) GTEST_SKIP() << "needs a file system that tells names apart by case";
  fs::create_directories(board.dir.path / "amb" / "bbs");
  fs::create_directories(board.dir.path / "amb" / "BBS");
  board.writeConfig({"BBS", "LOWER.BBS", "", "", "", "", ""}, "amb/bbs/quillory.cfg");
  board.writeConfig({"BBS", "UPPER.BBS", "", "", "", "", ""}, "amb/BBS/QUILLORY.CFG");
  ASSERT_EQ(run({"amb/bbs/quillory.cfg"}).status, 0);
  EXPECT_TRUE(fs::exists(board.dir.path / "LOWER.BBS"));
  EXPECT_FALSE(fs::exists(board.dir.path / "UPPER.BBS"));
}

// The bundled sample board leaves its sysop out; without its EXCLUDE line, or
// with the line after a Ctrl-Z, the sysop leads the lists.
TEST(SampleBoardTest, ExcludedSysopIsNotListed) {
  ScratchDir dir;
  fs::copy(fs::path(QUILLORY_SOURCE_DIR) / "sample", dir.path, fs::copy_options::recursive);
  fs::remove(dir.path / "TOP15.BBS");
  const std::string sysop = "@X0BSysop            @X0F  3100";  // the name filled out to 16
  const RunResult result = runQuillory(dir.path.string());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kBanner));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(dir.file("TOP15.BBS")).find("Sysop   "), std::string::npos);

  std::string config = readFile(dir.file("QUILLORY.CFG"));
  config.insert(config.begin() + static_cast<std::ptrdiff_t>(config.find("EXCLUDE")), '\x1A');
  writeFile(dir.file("QUILLORY.CFG"), config);
  ASSERT_EQ(runQuillory(dir.path.string()).status, 0);
  EXPECT_NE(readFile(dir.file("TOP15.BBS")).find(sysop), std::string::npos);
}

// On a terminal the screen ends as a DOS console's would: the banner in
// colour, the spinner's last character, then the blank or the message.
TEST(TerminalTest, ScreenOfAGoodRun) {
  if (kOnWindows) GTEST_SKIP() << "needs a pseudo-terminal";
  Board board;
  board.writeStandardConfig();
  board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 1}).bytes);
  const RunResult result = runOnTerminal(QUILLORY_BINARY, board.dir.path.string(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\x1b[94;40mQuillory 1.0 by Brantwick\r\n"
            "\x1b[97;40mBrantwick's Top 15 Users\r\n"
            "Ranks the board's users and writes the Top 15 bulletin.\r\n"
            "\r/\r \r\n\x1b[0m");
}

// What is left on a screen after the bytes sent to it: for each row, the
// characters that a "\r" and later writes did not overwrite.
std::vector<std::string> screenRows(std::string_view out) {
  std::vector<std::string> rows(1);
  size_t column = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c == '\x1b') {
      while (i < out.size() && out[i] != 'm') ++i;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
      column = 0;
    } else {
      std::string& row = rows.back();
      if (row.size() <= column) row.resize(column + 1, ' ');
      row[column++] = c;
    }
  }
  return rows;
}

// NO_COLOR and TERM=dumb: the screen's text without a colour, the spinner
// as it is.
TEST(TerminalTest, EnvironmentTurnsColoursOff) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a pseudo-terminal";
#else
  Board board;
  board.writeStandardConfig();
  board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes);
  for (const auto& [name, value] : {std::pair{"NO_COLOR", "1"}, std::pair{"TERM", "dumb"}}) {
    const char* old = std::getenv(name);
    const std::string saved = old ? old : "";
    setenv(name, value, 1);
    const RunResult result = runOnTerminal(QUILLORY_BINARY, board.dir.path.string(), {});
    old ? setenv(name, saved.c_str(), 1) : unsetenv(name);
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << name;
    EXPECT_TRUE(result.out.starts_with("Quillory 1.0 by Brantwick\r\nBrantwick's Top 15 Users\r\n")) << name;
  }
  // Quiet on a terminal too.
  EXPECT_EQ(runOnTerminal(QUILLORY_BINARY, board.dir.path.string(), {"--quiet"}).out, "");
#endif
}

TEST(TerminalTest, LargeBoardDrawsFewFramesAndEndsExactly) {
  if (kOnWindows) GTEST_SKIP() << "needs a pseudo-terminal";
  Board board;
  board.writeStandardConfig();
  UserFileBuilder users;
  for (int i = 0; i < 200000; ++i) users.addRecord(std::to_string(i), "", {.calls = i % 1000});
  board.writeUsers(users.bytes);
  const RunResult good = runOnTerminal(QUILLORY_BINARY, board.dir.path.string(), {});
  EXPECT_EQ(good.status, 0);
  EXPECT_LT(std::count(good.out.begin(), good.out.end(), '\r'), 1000);
  ASSERT_GE(screenRows(good.out).size(), 4u) << good.out;
  EXPECT_EQ(screenRows(good.out)[3], " ");
  EXPECT_TRUE(good.out.ends_with("\r \r\n\x1b[0m"));

  users.addRecord(std::string(61, 'X'), "", {});
  board.writeUsers(users.bytes);
  const RunResult failed = runOnTerminal(QUILLORY_BINARY, board.dir.path.string(), {});
  EXPECT_EQ(failed.status, 1);
  EXPECT_LT(std::count(failed.out.begin(), failed.out.end(), '\r'), 1000);
  ASSERT_GE(screenRows(failed.out).size(), 4u) << failed.out;
  EXPECT_EQ(screenRows(failed.out)[3], "\\File Not Found - BBS\\MWORK\\USERS.DAT");
  // The message and the reason are in bright white, as the banner left it.
  const size_t message = failed.out.find("File Not Found");
  EXPECT_EQ(failed.out.rfind("\x1b[", message), failed.out.find("\x1b[97;40m"));
  EXPECT_TRUE(failed.out.ends_with(": record 200001, at byte 204800000, has no NUL ending its full name\r\n\x1b[0m"));
}

#ifndef _WIN32
// The commands of the README's crontab lines that log to the journal.
std::vector<std::string> loggingRecipes() {
  const std::string readme = readFile(std::string(QUILLORY_SOURCE_DIR) + "/README.md");
  std::vector<std::string> commands;
  for (size_t at = 0; (at = readme.find("| logger -t quillory\n", at)) != std::string::npos; ++at) {
    const size_t start = readme.rfind('\n', at) + 1;
    const std::string line = readme.substr(start, at + std::strlen("| logger -t quillory") - start);
    // The five time fields, then the command.
    size_t from = line.find_first_not_of(' ');
    for (int field = 0; field < 5 && from != std::string::npos; ++field) {
      from = line.find_first_not_of(' ', line.find(' ', from));
    }
    commands.push_back(from == std::string::npos ? line : line.substr(from));
  }
  return commands;
}

// A datagram socket in a scratch folder, in place of the system's /dev/log.
struct LogSocket {
  LogSocket() {
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd = -1;
  }
  ~LogSocket() {
    if (fd >= 0) close(fd);
  }
  // The messages sent so far, each without its priority, date ("Dec 25
  // 04:15:01") and tag, which must be there.
  std::vector<std::string> messages() {
    std::vector<std::string> received;
    const std::string shape = "<13>Aaa 99 99:99:99 quillory: ";
    const auto fits = [&](const std::string& message) {
      if (message.size() < shape.size()) return false;
      for (size_t i = 0; i < shape.size(); ++i) {
        const char c = message[i];
        const bool ok = shape[i] == '9' ? (c >= '0' && c <= '9') || (i == 8 && c == ' ')
                        : shape[i] == 'A' ? c >= 'A' && c <= 'Z'
                        : shape[i] == 'a' ? c >= 'a' && c <= 'z'
                                          : c == shape[i];
        if (!ok) return false;
      }
      return true;
    };
    char buffer[8192];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
      const std::string message(buffer, static_cast<size_t>(n));
      received.push_back(fits(message) ? message.substr(shape.size()) : "(undated) " + message);
    }
    return received;
  }
  ScratchDir dir;
  std::string path = dir.file("log");
  int fd = -1;
};

// The README's log recipes, run as given with logger sending to the test's
// own socket: a good night is one dated line, "exit status 0"; a failed one
// is its reason, then "exit status 1".
TEST(NightlyLogTest, ReadmeRecipesLogOneDatedLineANight) {
  if (system("logger --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "logger is not available";
  const std::vector<std::string> recipes = loggingRecipes();
  ASSERT_EQ(recipes.size(), 2u);
  for (const std::string& recipe : recipes) {
    ASSERT_TRUE(recipe.starts_with("cd ")) << recipe;
    const std::string folder = recipe.substr(3, recipe.find(" &&") - 3);
    Board board;
    board.writeStandardConfig();
    board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes);
    LogSocket log;
    ASSERT_GE(log.fd, 0) << "cannot bind " << log.path;
    std::string command = recipe;
    const auto replace = [&](const std::string& from, const std::string& to) {
      for (size_t at = 0; (at = command.find(from, at)) != std::string::npos; at += to.size()) command.replace(at, from.size(), to);
    };
    replace(folder, board.dir.path.string());
    replace("/usr/bin/quillory", shellCommandFor(QUILLORY_BINARY));
    replace("logger -t quillory", "logger -t quillory --socket " + log.path + " --socket-errors=on");
    EXPECT_EQ(runProgram("/bin/sh", board.dir.path.string(), {"-c", command}).status, 0) << command;
    EXPECT_EQ(log.messages(), std::vector<std::string>{"exit status 0"}) << recipe;
    fs::remove(board.usersFile());
    EXPECT_EQ(runProgram("/bin/sh", board.dir.path.string(), {"-c", command}).status, 0) << command;
    const std::vector<std::string> failed = log.messages();
    ASSERT_EQ(failed.size(), 2u) << recipe;
    // One prefix, the tag's: the program's own is taken off.
    EXPECT_TRUE(failed[0].starts_with("cannot open the user file ")) << failed[0];
    EXPECT_EQ(failed[1], "exit status 1");
  }
  // The manual page gives the README's dated recipe.
  std::string page = readFile(std::string(QUILLORY_SOURCE_DIR) + "/man/quillory.1");
  for (size_t at = 0; (at = page.find("\\-", at)) != std::string::npos;) page.erase(at, 1);
  EXPECT_NE(page.find(recipes[0]), std::string::npos) << recipes[0];
}
#endif

#ifdef _WIN32
// The Windows program on a board, run as the Task Scheduler runs it: the
// console's bytes (CR LF line ends), the reasons on standard error with
// Windows paths, the exit status and the bulletin, byte for byte.
constexpr std::string_view kWindowsBanner =
    "Quillory 1.0 by Brantwick\r\n"
    "Brantwick's Top 15 Users\r\n"
    "Ranks the board's users and writes the Top 15 bulletin.\r\n";

class WindowsRunTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir.path / "BBS" / "MWORK"); }
  void writeConfig(const std::string& bulletin = "TOP15.BBS") {
    writeFile(dir.file("QUILLORY.CFG"), "BBS\r\n" + bulletin + "\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A\r\n");
  }
  void writeUsers(const std::string& bytes) { writeFile(dir.file("BBS/MWORK/USERS.DAT"), bytes); }
  RunResult run(const std::vector<std::string>& args = {}) { return runWindowsProgram(QUILLORY_BINARY, dir.path, args); }
  std::string root() const { return cp437FromWide(dir.path.wstring()); }

  ScratchDir dir;
};

TEST_F(WindowsRunTest, FailuresGiveTheClassicLineAndTheReason) {
  RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kWindowsBanner) + "File Not Found - QUILLORY.CFG\r\n");
  EXPECT_EQ(result.err, "quillory: cannot open the configuration " + root() + "\\QUILLORY.CFG (QUILLORY.CFG): " +
                            "no entry matching \"QUILLORY.CFG\" in " + root() + "\r\n");

  writeConfig();
  writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).addRecord(std::string(61, 'X'), "", {}).bytes);
  result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kWindowsBanner) + "File Not Found - BBS\\MWORK\\USERS.DAT\r\n");
  EXPECT_EQ(result.err, "quillory: cannot read the user file " + root() + "\\BBS\\MWORK\\USERS.DAT " +
                            "(BBS\\MWORK\\USERS.DAT): record 2, at byte 1024, has no NUL ending its full name\r\n");
  EXPECT_FALSE(fs::exists(dir.path / "TOP15.BBS"));
}

// "/?" and "-?" ask for the help, as of any Windows program; after "--"
// "/?" is a path like any other word that begins with "/".
TEST_F(WindowsRunTest, SlashQuestionMarkIsHelp) {
  const RunResult help = run({"--help"});
  ASSERT_EQ(help.status, 0);
  ASSERT_TRUE(help.out.starts_with("Usage: quillory")) << help.out;
  for (const char* word : {"/?", "-?"}) {
    const RunResult asked = run({word});
    EXPECT_EQ(asked.status, 0) << word;
    EXPECT_EQ(asked.out, help.out) << word;
    const RunResult viewer = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {word});
    EXPECT_EQ(viewer.status, 0) << word;
    EXPECT_TRUE(viewer.out.starts_with("Usage: quillory-view")) << word;
  }
  EXPECT_EQ(run({"--", "/?"}).status, 1);
  EXPECT_EQ(run({"/nothere.cfg"}).status, 1);
  // The help speaks of Windows: its paths, its scheduler, its text files.
  EXPECT_NE(help.out.find("(DRIVE C: D:\\DOSBOX\\C)"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("(for the Task Scheduler)"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("See quillory.txt"), std::string::npos) << help.out;
  for (const char* word : {"/home/sysop", "cron", "TERM=dumb", "man quillory"}) {
    EXPECT_EQ(help.out.find(word), std::string::npos) << word;
  }
  // A Windows program's option letter is none of ours, as -x is not.
  for (const char* option : {"/q", "/Q"}) {
    const RunResult unknown = run({option, "C:\\BBS\\QUILLORY.CFG"});
    EXPECT_EQ(unknown.status, 2) << option;
    EXPECT_EQ(unknown.err, "quillory: unknown option '" + std::string(option) + "' (see quillory --help)\r\n");
  }
}

// A CP437 name on the command line reaches the file of that name, through
// the wide-character command line.
TEST_F(WindowsRunTest, Cp437NamesOnTheCommandLine) {
  writeConfig();
  fs::rename(dir.path / "QUILLORY.CFG", dir.path / wideFromCp437("\x8ERGER.CFG"));
  writeUsers("");
  const RunResult result = run({"\x84rger.cfg"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::exists(dir.path / "TOP15.BBS"));
}

// The zip's nightly job, its folder set to one with blanks in it: the
// bulletin is written, the log is beside it, and the job's exit status (the
// task's Last Result) is the program's. It runs the quillory.exe of the
// board's folder, else the one on the PATH; a board's folder mistyped is
// said in a log beside the job. A new log begins with UTF-8's mark.
TEST_F(WindowsRunTest, NightlyJobInAFolderWithBlanks) {
  const fs::path programs = fs::path(QUILLORY_BINARY).parent_path();
  const fs::path shipped = programs / "quillory-nightly.cmd";
  ASSERT_TRUE(fs::exists(shipped)) << shipped.string();
  const fs::path board = dir.path / "My DOSBox" / "C" / "BBS";
  fs::create_directories(board / "MWORK");
  writeFile((board / "MWORK" / "USERS.DAT").string(), UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes);
  writeFile((board / "QUILLORY.CFG").string(), ".\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A\r\n");
  fs::copy_file(fs::path(QUILLORY_BINARY), board / "quillory.exe");
  fs::copy_file(programs / "quillory-log.bom", board / "quillory-log.bom");
  const auto jobFor = [&](const fs::path& folder) {
    std::string job = readFile(shipped.string());
    const std::string line = "set \"BOARD=C:\\BBS\"";
    EXPECT_NE(job.find(line), std::string::npos);
    job.replace(job.find(line), line.size(), "set \"BOARD=" + cp437FromWide(folder.wstring()) + "\"");
    return job;
  };
  writeFile((board / "quillory-nightly.cmd").string(), jobFor(board));
  // Copied: a change of PATH below moves the environment's strings.
  ASSERT_NE(std::getenv("ComSpec"), nullptr);
  const std::string shell = std::getenv("ComSpec");
  const std::vector<std::string> args = {"/c", cp437FromWide((board / "quillory-nightly.cmd").wstring())};
  const RunResult good = runWindowsProgram(shell, dir.path, args);
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_EQ(readFile((board / "TOP15.BBS").string()),
            expectedBulletin({}, {{whole("Ann", 3), kEmptyWhole, kEmptyWhole}}, {}));
  const std::string first = readFile((board / "quillory.log").string());
  EXPECT_TRUE(first.starts_with("\xEF\xBB\xBF")) << first;
  EXPECT_TRUE(first.ends_with(" exit status 0\r\n")) << first;
  fs::remove(board / "MWORK" / "USERS.DAT");
  const RunResult failed = runWindowsProgram(shell, dir.path, args);
  EXPECT_EQ(failed.status, 1);
  const std::string log = readFile((board / "quillory.log").string());
  EXPECT_TRUE(log.ends_with("\nexit status 1\r\n")) << log;
  EXPECT_NE(log.find("quillory: cannot open the user file"), std::string::npos) << log;
  EXPECT_EQ(log.find("\xEF\xBB\xBF", 1), std::string::npos) << "one mark, at the start";

  // Only on the PATH: the board's folder holds no quillory.exe.
  writeFile((board / "MWORK" / "USERS.DAT").string(), UserFileBuilder().addRecord("Ann", "", {.calls = 3}).bytes);
  fs::remove(board / "quillory.exe");
  fs::remove(board / "TOP15.BBS");
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  _putenv_s("PATH", (cp437FromWide(programs.wstring()) + ";" + path).c_str());
  const RunResult onThePath = runWindowsProgram(shell, dir.path, args);
  _putenv_s("PATH", path.c_str());
  EXPECT_EQ(onThePath.status, 0) << onThePath.out << onThePath.err;
  EXPECT_TRUE(fs::exists(board / "TOP15.BBS"));
  EXPECT_TRUE(readFile((board / "quillory.log").string()).ends_with(" exit status 0\r\n"));

  // The board's folder mistyped: said in a log beside the job, exit status 1.
  const fs::path jobs = dir.path / "jobs";
  fs::create_directories(jobs);
  fs::copy_file(board / "quillory-log.bom", jobs / "quillory-log.bom");
  writeFile((jobs / "quillory-nightly.cmd").string(), jobFor(dir.path / "My DOSBox" / "C" / "BSS"));
  const RunResult mistyped =
      runWindowsProgram(shell, dir.path, {"/c", cp437FromWide((jobs / "quillory-nightly.cmd").wstring())});
  EXPECT_EQ(mistyped.status, 1);
  const std::string beside = readFile((jobs / "quillory.log").string());
  EXPECT_TRUE(beside.starts_with("\xEF\xBB\xBF")) << beside;
  EXPECT_NE(beside.find(" quillory-nightly: no QUILLORY.CFG in "), std::string::npos) << beside;
  EXPECT_TRUE(beside.ends_with("\r\nexit status 1\r\n")) << beside;
}

// Both programs carry the version, as Explorer's Details tab shows it.
TEST_F(WindowsRunTest, ProgramsCarryTheirVersion) {
  for (const std::string& program : {std::string(QUILLORY_BINARY), std::string(QUILLORY_VIEW_BINARY)}) {
    const std::wstring path = fs::path(program).wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << program;
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data())) << program;
    for (const wchar_t* field : {L"FileVersion", L"ProductVersion", L"ProductName"}) {
      wchar_t* value = nullptr;
      UINT length = 0;
      const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
      ASSERT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << program;
      EXPECT_EQ(cp437FromWide(value), std::wstring_view(field) == L"ProductName" ? "Quillory" : "1.0.0") << program;
    }
  }
}

#endif

}  // namespace
}  // namespace quillory
