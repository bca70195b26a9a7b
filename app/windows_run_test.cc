// The Windows programs on a board, run as the Task Scheduler runs them: the
// console's bytes (CR LF line ends), the reasons on standard error with
// Windows paths, the exit status and the bulletin, byte for byte.

#include <gtest/gtest.h>

#include <filesystem>

#include "files/windows_text.h"
#include "testing/scratch_dir.h"
#include "testing/user_file_builder.h"
#include "testing/windows_runner.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

constexpr std::string_view kBanner =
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
  ProgramResult run(const std::vector<std::string>& args = {}) { return runWindowsProgram(QUILLORY_BINARY, dir.path, args); }
  std::string root() const { return cp437FromWide(dir.path.wstring()); }

  ScratchDir dir;
};

TEST_F(WindowsRunTest, FailuresGiveTheClassicLineAndTheReason) {
  ProgramResult result = run();
  EXPECT_EQ(result.status, 1u);
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - QUILLORY.CFG\r\n");
  EXPECT_EQ(result.err, "quillory: cannot open the configuration " + root() + "\\QUILLORY.CFG (QUILLORY.CFG): " +
                            "no entry matching \"QUILLORY.CFG\" in " + root() + "\r\n");

  writeConfig();
  writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 3}).addRecord(std::string(61, 'X'), "", {}).bytes);
  result = run();
  EXPECT_EQ(result.status, 1u);
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - BBS\\MWORK\\USERS.DAT\r\n");
  EXPECT_EQ(result.err, "quillory: cannot read the user file " + root() + "\\BBS\\MWORK\\USERS.DAT " +
                            "(BBS\\MWORK\\USERS.DAT): record 2, at byte 1024, has no NUL ending its full name\r\n");
  EXPECT_FALSE(fs::exists(dir.path / "TOP15.BBS"));
}

// A CP437 name on the command line reaches the file of that name, through
// the wide-character command line.
TEST_F(WindowsRunTest, Cp437NamesOnTheCommandLine) {
  writeConfig();
  fs::rename(dir.path / "QUILLORY.CFG", dir.path / wideFromCp437("\x8ERGER.CFG"));
  writeUsers("");
  const ProgramResult result = run({"\x84rger.cfg"});
  EXPECT_EQ(result.status, 0u) << result.err;
  EXPECT_TRUE(fs::exists(dir.path / "TOP15.BBS"));
}

// quillory-view on Windows: the text with CR LF line ends, a web page, and
// the picture that needs libansilove said to be missing.
TEST_F(WindowsRunTest, ViewerShowsTheBulletin) {
  writeFile(dir.file("B.BBS"), "@CLS@\r\n@X0F\xDA\xC4\xBF hi\r\n@MOREON@@MORE@\r\n");
  const ProgramResult text = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"b.bbs"});
  EXPECT_EQ(text.status, 0u) << text.err;
  EXPECT_EQ(text.out, "\r\n\u250C\u2500\u2510 hi\r\n\r\n");
  const ProgramResult page = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"--html", "b.html", "B.BBS"});
  EXPECT_EQ(page.status, 0u) << page.err;
  EXPECT_NE(readFile(dir.file("b.html")).find("<span class=\"f15 b0\">\u250C\u2500\u2510 hi\n"), std::string::npos);
  const ProgramResult picture = runWindowsProgram(QUILLORY_VIEW_BINARY, dir.path, {"--png", "b.png", "B.BBS"});
  EXPECT_EQ(picture.status, 1u);
  EXPECT_EQ(picture.err, "quillory-view: --png is not available in this build (it needs libansilove)\r\n");
}

}  // namespace
}  // namespace quillory
