/*
 * Checks how lookUpDosPath turns a DOS path into a host path, with three possible outcomes: an
 * entry found, a usable path whose last name does not exist yet, or a problem text. Outside
 * Windows, a fixture moves the process into a small tree, so relative paths depend on the current
 * directory, which the whole process shares. One further test there starts the real program with a
 * failing directory read. On Windows the cases use full paths, and some go on through writeWhole
 * and readWholeFile to show that the path reaches the intended file.
 */
#include "files/dos_path.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "testing/board.h"
#include "testing/file_calls.h"
#include "testing/scratch_dir.h"
#ifdef _WIN32
#include "base/run_failure.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/windows_text.h"
#endif

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::writeFile;
using testing::isFound;
using testing::problemOf;

#ifndef _WIN32
// Runs each case from inside a small tree:
//   bbs/mwork/users.dat, bbs/MWORK (a second spelling), Top.BBS, TOP.bbs, quillory.cfg
class DosPathTest : public ::testing::Test {
 protected:
  // The two spellings of the folder can exist side by side only where the file system tells case
  // apart. The old directory is saved before the move, since TearDown needs it.
  void SetUp() override {
    fs::create_directories(dir.path / "bbs" / "mwork");
    fs::create_directories(dir.path / "bbs" / "MWORK");
    writeFile(dir.file("bbs/mwork/users.dat"), "lower");
    writeFile(dir.file("bbs/MWORK/USERS.DAT"), "upper");
    writeFile(dir.file("Top.BBS"), "");
    writeFile(dir.file("TOP.bbs"), "");
    writeFile(dir.file("quillory.cfg"), "");
    oldDir = fs::current_path();
    fs::current_path(dir.path);
  }
  // Runs before the fixture's members are destroyed, so the process has left the scratch folder by
  // the time dir goes away.
  void TearDown() override { fs::current_path(oldDir); }

  ScratchDir dir;
  fs::path oldDir;
};

TEST_F(DosPathTest, FindsExistingFiles) {
  const std::string root = dir.path.string();
  const struct {
    std::string dos;
    // nullopt covers both a path with a problem, such as "", and a sound path with nothing there,
    // such as "missing.cfg".
    std::optional<std::string> host;
  } cases[] = {
      {"QUILLORY.CFG", "quillory.cfg"},
      {"quillory.cfg", "quillory.cfg"},
      {"C:QUILLORY.CFG", "quillory.cfg"},
      {"quillory.cfg   ", "quillory.cfg"},
      {"BBS\\MWORK\\USERS.DAT", "bbs/MWORK/USERS.DAT"},  // exact match wins
      {"bbs\\mwork\\users.dat", "bbs/mwork/users.dat"},
      {"bbs\\Mwork\\Users.Dat", "bbs/MWORK/USERS.DAT"},  // first in byte order: "MWORK" < "mwork"
      {"bbs//\\\\mwork\\\\users.dat", "bbs/mwork/users.dat"},
      {".\\bbs\\..\\quillory.cfg", "./bbs/../quillory.cfg"},
      {"top.bbs", "TOP.bbs"},  // "TOP.bbs" < "Top.BBS"
      {"C:" + root + "\\QUILLORY.CFG", root + "/quillory.cfg"},
      {"D:/" + root.substr(1) + "/bbs/mwork/users.dat", root + "/bbs/mwork/users.dat"},
      {"missing.cfg", std::nullopt},
      {"bbs\\nowhere\\users.dat", std::nullopt},
      {"quillory.cfg\\users.dat", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"C:", std::nullopt},
      {"\\\\", std::nullopt},
  };
  for (const auto& c : cases) {
    const HostPath found = lookUpDosPath(c.dos);
    EXPECT_EQ(problemOf(found).empty() && isFound(found) ? std::optional(found.path) : std::nullopt, c.host)
        << "path: " << c.dos;
  }
}

TEST_F(DosPathTest, ANewNameKeepsItsSpelling) {
  const struct {
    std::string dos;
    std::string path;
    // False still comes with a usable path: in "BBS\New.Bbs " the folder takes its spelling on
    // disk, the last name keeps its own, and the trailing blank goes.
    bool found;
  } cases[] = {
      {"top.bbs", "TOP.bbs", true},
      {"BBS\\New.Bbs ", "bbs/New.Bbs", false},
      {"bbs\\mwork\\", "bbs/mwork", true},
  };
  for (const auto& c : cases) {
    const HostPath host = lookUpDosPath(c.dos);
    EXPECT_EQ(problemOf(host), "") << c.dos;
    EXPECT_EQ(host.path, c.path) << c.dos;
    EXPECT_EQ(isFound(host), c.found) << c.dos;
  }
}

TEST_F(DosPathTest, ProblemsSayWhatIsWrong) {
  const std::string longName(256, 'n');
  // The folder a name was looked for in is named absolute.
  const std::string here = fs::canonical(dir.path).string();
  const struct {
    std::string dos;
    // The lengths sit one past their limits: 256 against 255, and 2049 + 2048 = 4097 against 4096.
    // The long path also holds a 2049-byte name, so its text shows that the total is judged first.
    // The escape byte must come out as "?", or printing the message would send a control sequence
    // to the terminal.
    std::string problem;
  } cases[] = {
      {"", "the path names no file"},
      {"C:  ", "the path names no file"},
      {"nowhere\\top.bbs", "no entry matching \"nowhere\" in " + here},
      {"bbs\\nowhere\\x\\top.bbs", "no entry matching \"nowhere\" in " + here + "/bbs"},
      {"quillory.cfg\\users.dat", "Not a directory"},
      {"bbs\\" + longName, "a name in the path is 256 bytes long; at most 255 are allowed"},
      {std::string(2049, 'a') + std::string(2048, '/'), "the path is 4097 bytes long; at most 4096 are allowed"},
      {"\x1b[2J\\x", "no entry matching \"?[2J\" in " + here},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(problemOf(lookUpDosPath(c.dos)), c.problem) << c.dos.substr(0, 40);
  }
  // Blanks at the end are not counted.
  EXPECT_EQ(problemOf(lookUpDosPath("quillory.cfg" + std::string(5000, ' '))), "");
}

// A path of 400 kB of "./" is refused for its length at once, and one at the
// limit is walked in linear time.
TEST_F(DosPathTest, LongPathsAreQuick) {
  // The 12 is the length of "quillory.cfg". With a limit of 4096 the loop stops at 4084 bytes, so
  // the whole path is exactly 4096 long.
  std::string dots;
  while (dots.size() + 2 + 12 <= kMaxPathBytes) dots += ".\\";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(isFound(lookUpDosPath(dots + "quillory.cfg")));
  EXPECT_NE(problemOf(lookUpDosPath(std::string(400000, '.') + "/")), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A directory that cannot be read is said to be so, never taken for one
// without the name.
TEST(DosPathRunTest, UnreadableDirectoryIsReportedAsSuch) {
#ifndef QUILLORY_READDIR_FAILS
  GTEST_SKIP() << "a sanitizer, cross or static build cannot preload into the program";
#else
  ScratchDir board;
  // The spelling differs from the QUILLORY.CFG the program asks for, so on a file system that
  // tells case apart, finding it takes a listing of the folder.
  writeFile(board.file("quillory.cfg"), "");
  // The preload is set inside the shell command, so it affects neither this process nor the shell.
  // With exec the program replaces the shell, and the status and error text are its own.
  const testing::RunResult result = testing::runProgram(
      "/bin/sh", board.path.string(), {"-c", "LD_PRELOAD=" + std::string(QUILLORY_READDIR_FAILS) + " exec " + QUILLORY_BINARY});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillory: cannot open the configuration QUILLORY.CFG: Input/output error\n");
#endif
}

#else
using testing::failureOf;
using testing::readFile;
using testing::writeWhole;

using testing::dosPathOf;
using testing::entryCount;

void writeAt(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(DosPathTest, DriveLettersBothSeparatorsAndCp437Names) {
  ScratchDir dir;
  const fs::path board = dir.path / wideFromCp437("\x8E" "RGER BBS");  // "ÄRGER BBS"
  fs::create_directories(board / "MWORK");
  writeAt(board / "MWORK" / "USERS.DAT", "users");
  const std::string root = dosPathOf(dir.path);
  // The cases below append to a root of the form "C:\...". The size test comes first so that
  // root[1] is there to read.
  ASSERT_TRUE(root.size() > 2 && root[1] == ':') << root;
  const struct {
    std::string dos;
    bool found;
  } cases[] = {
      {root + "\\\x8E" "RGER BBS\\MWORK\\USERS.DAT", true},
      {root + "/\x8E" "rger bbs/mwork/users.dat", true},         // the file system ignores case
      {root + "\\\\\x8E" "RGER BBS\\\\MWORK\\USERS.DAT   ", true},  // runs of separators, trailing blanks
      {root + "\\\x8E" "RGER BBS\\MWORK\\MISSING.DAT", false},
  };
  for (const auto& c : cases) {
    const HostPath host = lookUpDosPath(c.dos);
    EXPECT_EQ(problemOf(host), "") << c.dos;
    EXPECT_EQ(isFound(host), c.found) << c.dos;
  }
  EXPECT_EQ(readWholeFile({cases[1].dos}, "the file", 100).bytes, "users");
  // The walk stops at the first missing folder, so the text names NOWHERE and the folder reached
  // so far, not USERS.DAT.
  EXPECT_EQ(problemOf(lookUpDosPath(root + "\\NOWHERE\\USERS.DAT")), "no entry matching \"NOWHERE\" in " + root);
  EXPECT_EQ(problemOf(lookUpDosPath("C:")), "the path names no file");
}

TEST(DosPathTest, LongPathsWork) {
  ScratchDir dir;
  fs::path deep = dir.path;
  // Each level adds 31 characters with its separator, 372 in all, which passes 260 however short
  // the scratch path is.
  for (int i = 0; i < 12; ++i) deep /= std::wstring(30, static_cast<wchar_t>(L'a' + i));
  fs::create_directories(L"\\\\?\\" + deep.wstring());
  // Carries no "\\?\" of its own: the lookup has to add it for the wide calls.
  const std::string bulletin = dosPathOf(deep) + "\\TOP15.BBS";
  ASSERT_GT(bulletin.size(), 260u);
  writeWhole(bulletin, "long");
  EXPECT_EQ(readWholeFile({bulletin}, "the file", 100).bytes, "long");
}

// A leading pair of separators is Windows' own: a long path, a share or a
// device, never folded into a path of the current drive.
TEST(DosPathTest, LongPathsSharesAndDevicesKeepTheirLeadingPair) {
  ScratchDir dir;
  writeWhole("\\\\?\\" + dosPathOf(dir.path) + "\\TOP15.BBS", "long form");
  EXPECT_EQ(readFile(dir.file("TOP15.BBS")), "long form");
  // Windows does not turn "/" into "\" after a "\\?\" prefix, so the lookup must do it first:
  // "//?/C:\dir/X" becomes "\\?\C:\dir\X".
  writeWhole("//?/" + dosPathOf(dir.path) + "/SLASHES.BBS", "slashes");
  EXPECT_EQ(readFile(dir.file("SLASHES.BBS")), "slashes");

  // Server and share count as the root, and no folder follows them, so the lookup reports no
  // missing directory. The failure comes later, and its reason can vary, hence the check of the
  // beginning only.
  const std::string share = failureOf([] { writeWhole("\\\\nosuchserver\\share\\TOP15.BBS", "x"); });
  EXPECT_TRUE(share.starts_with("cannot write the bulletin \\\\nosuchserver\\share\\TOP15.BBS")) << share;

  // Reserved device names follow the rule for character devices: written
  // directly, never read as a configuration.
  for (const char* device : {"\\\\.\\NUL", "\\\\.\\nul", "NUL"}) {
    // A bare "NUL" becomes "\\.\NUL" when Windows makes the full path, so all three spellings meet
    // the same device rule, which ignores case.
    EXPECT_EQ(failureOf([&] { writeWhole(device, "into nothing"); }), "(no failure)") << device;
  }
  // The two are TOP15.BBS and SLASHES.BBS.
  EXPECT_EQ(entryCount(dir.path), 2u);
  EXPECT_NE(failureOf([] { readWholeFile({"NUL"}, "the configuration", 10); }), "(no failure)");
  for (const char* disk : {"\\\\.\\PhysicalDrive0", "\\\\.\\C:", "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\x"}) {
    // The lookup refuses these by the form of the name, before it walks any directory.
    EXPECT_EQ(failureOf([&] { writeWhole(disk, "x"); }),
              "cannot write the bulletin " + std::string(disk) + ": is a disk, a volume or a device that takes no text")
        << disk;
  }
}
#endif

}  // namespace
}  // namespace quillory
