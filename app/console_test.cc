#include "app/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "testing/scratch_dir.h"

namespace quillory {
namespace {

// The spinner on a terminal, looked at once per chunk of 128 records as the
// pass does: each redraw shows the character of the latest place (every
// 256th character), so successive redraws change, though every chunk ends
// on the same character.
TEST(ProgressSpinnerTest, SuccessiveRedrawsShowChangingCharacters) {
  testing::ScratchDir dir;
  const int fd = open(dir.file("screen").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  Console console;
  console.fd = fd;
  console.isTerminal = true;
  ProgressSpinner spinner(console);
  for (int chunk = 0; chunk < 12; ++chunk) {
    spinner.drawnAt = {};  // as if the last redraw were long ago
    advance(spinner.frames, 128);
  }
  showLastFrame(spinner);
  std::string screen(4096, '\0');
  screen.resize(static_cast<size_t>(pread(fd, screen.data(), screen.size(), 0)));
  close(fd);
  std::vector<char> drawn;
  for (size_t i = 0; i + 1 < screen.size(); ++i) {
    if (screen[i] == '\r') drawn.push_back(screen[i + 1]);
  }
  ASSERT_GE(drawn.size(), 12u) << screen;
  for (size_t i = 1; i + 1 < drawn.size(); ++i) EXPECT_NE(drawn[i], drawn[i - 1]) << screen;
  EXPECT_GE(std::set<char>(drawn.begin(), drawn.end()).size(), 3u) << screen;
  // The last character is exact: the last of a record, '\' after whole records.
  EXPECT_EQ(drawn.back(), '\\');
}

}  // namespace
}  // namespace quillory
