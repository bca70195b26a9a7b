// The web page as a real browser draws it: headless Chromium takes a
// screenshot, and the box and the colours must sit where the text grid puts
// them.

#include "view/html_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "testing/board.h"
#include "testing/png_file.h"

namespace quillory::view {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;
using quillory::testing::decodeRgbPng;
using quillory::testing::RgbImage;

std::string findChromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
      const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    start = end + 1;
  }
  return "";
}

// Whether a pixel shows `rgb`, perhaps dimmed where a thin line falls between
// pixels: it must be that colour scaled by a factor of at least 0.3.
bool near(const std::uint8_t* pixel, std::uint32_t rgb) {
  const double want[3] = {static_cast<double>(rgb >> 16), static_cast<double>((rgb >> 8) & 0xFF),
                          static_cast<double>(rgb & 0xFF)};
  const double scale = std::max({pixel[0], pixel[1], pixel[2]}) / std::max({want[0], want[1], want[2]});
  if (scale < 0.3) return false;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(pixel[i] - scale * want[i]) > 30) return false;
  }
  return true;
}

constexpr std::uint32_t kFrame = 0x5555FF;    // @X09
constexpr std::uint32_t kHeading = 0xFFFF55;  // @X0E
constexpr std::uint32_t kName = 0x55FFFF;     // @X0B
constexpr std::uint32_t kBreak = 0xAAAAAA;

int countIn(const RgbImage& image, std::uint32_t rgb, std::uint32_t y0, std::uint32_t y1, std::uint32_t x0 = 0,
            std::uint32_t x1 = 0) {
  if (x1 == 0) x1 = image.width;
  int count = 0;
  for (std::uint32_t y = y0; y < y1; ++y) {
    for (std::uint32_t x = x0; x < x1; ++x) count += near(image.at(x, y), rgb);
  }
  return count;
}

// Rows where the frame colour runs across most of the page: the borders.
std::vector<std::uint32_t> borderRows(const RgbImage& image) {
  std::vector<std::uint32_t> rows;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    if (countIn(image, kFrame, y, y + 1) > static_cast<int>(image.width) / 2 && (rows.empty() || y > rows.back() + 2)) {
      rows.push_back(y);
    }
  }
  return rows;
}

TEST(HtmlViewTest, BrowserDrawsTheBoxOnTheTextGrid) {
  const std::string chromium = findChromium();
  if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH: the page is not checked in a browser";
  if (!testing::canDecodePng()) GTEST_SKIP() << "built without zlib: screenshots cannot be read";

  Board board;
  board.writeConfig({"BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0F"});
  UserFileBuilder users;
  for (int i = 0; i < 20; ++i) {
    std::string name = "Caller Number ";
    name.append(std::to_string(i));  // not a + b: GCC 12 warns falsely (-Wrestrict) on armhf
    users.addRecord(name, "", {.calls = 100 + i, .messages = i + 1});
  }
  board.writeUsers(users.bytes);
  ASSERT_EQ(runQuillory(board.dir.path.string()).status, 0);
  ASSERT_EQ(runProgram(QUILLORY_VIEW_BINARY, board.dir.path.string(), {"--html", "top15.html", "TOP15.BBS"}).status, 0);

  std::vector<std::string> args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--hide-scrollbars", "--user-data-dir=" + board.dir.file("profile"),
                                   "--window-size=800,1000", "--screenshot=" + board.dir.file("shot.png"),
                                   "file://" + board.dir.file("top15.html")};
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");  // Chromium will not start as root without it
  ASSERT_EQ(runProgram(chromium, board.dir.path.string(), args).status, 0);
  const auto image = decodeRgbPng(readFile(board.dir.file("shot.png")));
  ASSERT_TRUE(image.has_value());

  // Top, middle and bottom border of each table.
  const std::vector<std::uint32_t> borders = borderRows(*image);
  ASSERT_EQ(borders.size(), 6u);
  const double lineHeight = (borders[1] - borders[0]) / 2.0;
  EXPECT_NEAR(borders[2] - borders[0], 18 * lineHeight, 2.0);
  EXPECT_NEAR(borders[5] - borders[3], 18 * lineHeight, 2.0);

  // The top border runs from the middle of column 0 to the middle of column 78.
  std::uint32_t left = image->width, right = 0;
  for (std::uint32_t x = 0; x < image->width; ++x) {
    if (near(image->at(x, borders[0]), kFrame)) {
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  const double columnWidth = (right - left) / 78.0;
  ASSERT_GT(columnWidth, 5.0);

  // The heading row's bars stand in columns 0, 26, 52 and 78.
  const auto headingRow = static_cast<std::uint32_t>(borders[0] + lineHeight);
  for (int column : {0, 26, 52, 78}) {
    const auto x = static_cast<std::uint32_t>(left + column * columnWidth);
    EXPECT_GT(countIn(*image, kFrame, headingRow, headingRow + 1, x - 2, x + 3), 0) << "bar in column " << column;
  }
  for (int column : {13, 39, 65}) {
    const auto x = static_cast<std::uint32_t>(left + column * columnWidth);
    EXPECT_EQ(countIn(*image, kFrame, headingRow, headingRow + 1, x - 2, x + 3), 0) << "no bar in column " << column;
  }

  // Headings between the top and the middle border, names only in the data rows.
  EXPECT_GT(countIn(*image, kHeading, borders[0], borders[1]), 0);
  EXPECT_EQ(countIn(*image, kName, borders[0], borders[1]), 0);
  EXPECT_GT(countIn(*image, kName, borders[1], borders[2]), 100);
  EXPECT_GT(countIn(*image, kName, borders[4], borders[5]), 100);
  // The page break between the two tables.
  EXPECT_GT(countIn(*image, kBreak, borders[2] + 2, borders[3] - 2), 100);
}

}  // namespace
}  // namespace quillory::view
