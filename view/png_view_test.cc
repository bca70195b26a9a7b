/*
 * Checks the picture output of quillory-view at two levels: the ANSI text that pictureInput makes
 * from a bulletin, by direct calls, and the finished file, by running the built program in a
 * scratch folder and reading its exit status, error line and PNG header. A build without
 * libansilove takes another path: the second test then checks the refusal and skips, and the third
 * skips at once, while the first runs in either build.
 */
#include "view/png_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/board.h"
#include "testing/png_file.h"

namespace quillory::view {
namespace {

using namespace quillory::testing;

// Digits are background, then foreground. In "@X9C" the 9 is 1 + 8: blue gives 44 and the 8 gives
// blink (5). The C is 4 + 8: red gives 31 and the 8 gives bold (1).
TEST(PngViewTest, PictureInputIsAnsiArt) {
  const struct {
    std::string bulletin;
    std::string ansi;
  } cases[] = {
      {"@CLS@\r\n@MOREON@@MORE@\r\n@MORE@X@MOREOFF@", "\r\n\r\nX@MOREOFF@"},
      {"@X0Fhi@x1e!", "\x1b[0;1;37;40mhi\x1b[0;1;33;44m!"},
      {"@X9C@X70", "\x1b[0;1;5;31;44m\x1b[0;30;47m"},
      {"@Xtreme a@b\n", "@Xtreme a@b\r\n"},
      {"\x1b[2J\x1a\t\x01\xB3", "?[2J??\x01\xB3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pictureInput(c.bulletin), c.ansi) << c.bulletin;
  }
}

TEST(PngViewTest, PictureOfABulletin) {
  Board board;
  board.writeStandardConfig();
  board.writeUsers(UserFileBuilder().addRecord("Ann", "", {.calls = 5}).bytes);
  ASSERT_EQ(runQuillory(board.dir.path.string()).status, 0);
  const RunResult result = runProgram(QUILLORY_VIEW_BINARY, board.dir.path.string(), {"--png", "top15.png", "TOP15.BBS"});
  if (!pngAvailable()) {
    // A command line this build cannot take, whatever follows.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "quillory-view: --png: this build has no picture support (it needs libansilove)\n");
    EXPECT_FALSE(std::filesystem::exists(board.dir.file("top15.png")));
    // Here --png is last and has no file name, yet the error is the same: the refusal comes before
    // any check of its value.
    const RunResult last = runProgram(QUILLORY_VIEW_BINARY, board.dir.path.string(), {"TOP15.BBS", "--png"});
    EXPECT_EQ(last.status, 2);
    EXPECT_EQ(last.err, result.err);
    GTEST_SKIP() << "built without libansilove";
  }
  ASSERT_EQ(result.status, 0) << result.err;
  const auto header = testing::checkedPngHeader(readFile(board.dir.file("top15.png")));
  ASSERT_TRUE(header.has_value());
  // 80 columns of 8 pixels; the bulletin's 41 lines of 16.
  EXPECT_EQ(header->width, 640u);
  EXPECT_EQ(header->height, 41u * 16u);
}

TEST(PngViewTest, UnwritablePictureIsReported) {
  if (!pngAvailable()) GTEST_SKIP() << "built without libansilove";
  ScratchDir dir;
  writeFile(dir.file("b.bbs"), "@X0Fhello\r\n");
  const RunResult result = runProgram(QUILLORY_VIEW_BINARY, dir.path.string(), {"--png", "nodir/b.png", "b.bbs"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "quillory-view: cannot write the picture nodir/b.png: no entry matching \"nodir\" in " +
                            std::filesystem::canonical(dir.path).string() + "\n");
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);

  // The code leaves no text behind, so there are no lines to give a picture its height.
  writeFile(dir.file("empty.bbs"), "@MOREON@");
  const RunResult empty = runProgram(QUILLORY_VIEW_BINARY, dir.path.string(), {"--png", "e.png", "empty.bbs"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "quillory-view: nothing to draw: the bulletin is empty\n");
}

}  // namespace
}  // namespace quillory::view
