#include "app/run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/board.h"
#include "testing/expected_bulletin.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

TEST(CommandLineTest, ConfigPathFromTheCommandLine) {
  const struct {
    std::string commandLine;
    std::string configPath;
  } cases[] = {
      {"", "QUILLORY.CFG"},
      {"    ", "QUILLORY.CFG"},
      {"  c:\\bbs\\top.cfg", "C:\\BBS\\TOP.CFG"},
      {"a.cfg b.cfg", "A.CFG B.CFG"},
      {"top.cfg  ", "TOP.CFG  "},
      {"\ttop.cfg", "\tTOP.CFG"},
      {"\x84t\xA4.cfg", "\x84T\xA4.CFG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configPathFrom(c.commandLine), c.configPath) << c.commandLine;
  }
}

TEST(CommandLineTest, ArgumentsAreJoinedWithSingleBlanks) {
  const char* argv[] = {"quillory", "a.cfg", "", "b c"};
  EXPECT_EQ(commandLineText(1, argv), "");
  EXPECT_EQ(commandLineText(2, argv), "a.cfg");
  EXPECT_EQ(commandLineText(4, argv), "a.cfg  b c");
}

class ConfigRunTest : public ::testing::Test {
 protected:
  void SetUp() override { board.writeUsers(UserFileBuilder().addRecord("Ann", "Annie", {.calls = 3}).bytes); }

  RunResult run(const std::vector<std::string>& args = {}) { return runQuillory(board.dir.path.string(), args); }
  void expectConfigFailure(const RunResult& result, const std::string& path, const std::string& label) {
    EXPECT_EQ(result.status, 1) << label;
    EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - " + path + "\n") << label;
    EXPECT_EQ(result.err, "") << label;
    EXPECT_FALSE(fs::exists(board.bulletinFile())) << label;
  }

  Board board;
};

TEST_F(ConfigRunTest, UnusableConfigurationIsReportedByItsPath) {
  const struct {
    std::string label;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"six lines", "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n"},
      {"LF line ends", "BBS\nTOP15.BBS\n\n@X09\n@X0E\n@X0B\n@X0A\n"},
      {"0x1A in line 5", "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X\x1A" "0E\r\n@X0B\r\n@X0A\r\n"},
  };
  for (const auto& c : cases) {
    writeFile(board.dir.file("quillory.cfg"), c.bytes);
    expectConfigFailure(run(), "QUILLORY.CFG", c.label);
  }
  fs::remove(board.dir.path / "quillory.cfg");
  expectConfigFailure(run(), "QUILLORY.CFG", "missing");
  expectConfigFailure(run({"  c:\\bbs\\top.cfg"}), "C:\\BBS\\TOP.CFG", "named and missing");
  fs::create_directory(board.dir.path / "CFGDIR");
  expectConfigFailure(run({"cfgdir"}), "CFGDIR", "a directory");
}

TEST_F(ConfigRunTest, AcceptedConfigurations) {
  const struct {
    std::string label;
    std::string bytes;
  } cases[] = {
      {"empty seventh line", "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n\r\n"},
      {"no CR after line 7", "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A"},
      {"0x1A after line 7", "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A\r\n\x1A\xFF\xFF"},
      {"anything after line 7", "BBS\r\nTOP15.BBS\r\n\r\n@X09\r\n@X0E\r\n@X0B\r\n@X0A\r\nmore\nlines\r\n"},
  };
  for (const auto& c : cases) {
    writeFile(board.dir.file("quillory.cfg"), c.bytes);
    const RunResult result = run();
    EXPECT_EQ(result.status, 0) << c.label;
    EXPECT_EQ(result.out, std::string(kBanner) + std::string(kRecordFrames) + "\r \n") << c.label;
    EXPECT_TRUE(fs::exists(board.bulletinFile())) << c.label;
  }
}

TEST_F(ConfigRunTest, ValuesAreNormalised) {
  board.writeConfig({"  BBS  ", "TOP15.BBS", "  alias ", "   @X09more", " @X0E ", "@X0B", "  @X0A"});
  ASSERT_EQ(run().status, 0);
  EXPECT_EQ(readFile(board.bulletinFile()), expectedBulletin({}, {{whole("Annie", 3), kEmptyWhole, kEmptyWhole}}, {}));
}

TEST_F(ConfigRunTest, UserFilePathInTheMessageIsTheNormalisedOne) {
  board.writeConfig({"  NOBBS\\  ", "TOP15.BBS", "", "", "", "", ""});
  const RunResult result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + "File Not Found - NOBBS\\\\MWORK\\USERS.DAT\n");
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
  fs::remove(board.bulletinFile());
  expectConfigFailure(run({"a.cfg"}), "A.CFG", "one word of two");
}

// On a terminal the banner is coloured and the colours are restored at the end.
TEST(TerminalTest, BannerColoursOnATerminal) {
  Board board;
  board.writeStandardConfig();
  board.writeUsers("");
  const RunResult result = runOnTerminal(QUILLORY_BINARY, board.dir.path.string(), {});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\x1b[94;40mQuillory 1.0 by Brantwick\r\n"
            "\x1b[97;40mBrantwick's Top 15 Users\r\n"
            "Ranks the board's users and writes the Top 15 bulletin.\r\n"
            "\r \r\n\x1b[0m");
}

}  // namespace
}  // namespace quillory
