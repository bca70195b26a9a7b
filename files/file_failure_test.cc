#include "files/file_failure.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// How standard error shows paths on Linux: the configured ones are CP437,
// the host's UTF-8, and neither may carry a control character to the terminal.
TEST(FileFailureTest, PathsOnStandardError) {
  const struct {
    std::string configured;
    std::string shown;
  } configuredCases[] = {
      {"C:\\BBS\\M\x9ALL", "C:\\BBS\\M\xC3\x9CLL"},              // Ü
      {"GEN\\\xB3TOP\xDB.BBS", "GEN\\\xE2\x94\x82TOP\xE2\x96\x88.BBS"},  // │ █
      {"a\x1b[2J\tb\x7F", "a?[2J?b?"},
  };
  for (const auto& c : configuredCases) EXPECT_EQ(shownConfiguredPath(c.configured), c.shown) << c.configured;
  const struct {
    std::string host;
    std::string shown;
  } hostCases[] = {
      {"/srv/bbs/M\xC3\x9CLL", "/srv/bbs/M\xC3\x9CLL"},  // valid UTF-8 stays
      {"/srv/\x9A/x", "/srv/?/x"},                       // not UTF-8
      {"/a\xC2\x9B" "1m", "/a?1m"},                      // C1 control U+009B
      {"/a\x1b\x7F", "/a??"},
      {"/\xE2\x94", "/??"},                                // cut-off sequence
      {"/\xC0\xAF", "/??"},                                // overlong
      {"/\xED\xA0\x80", "/???"},                           // surrogate
      {"/\xF0\x9F\x98\x80", "/\xF0\x9F\x98\x80"},        // outside the BMP
  };
  for (const auto& c : hostCases) EXPECT_EQ(shownHostPath(c.host), c.shown) << c.host;
}

TEST(FileFailureTest, PathsRefusedForTheirLengthAreCut) {
  const std::string longPath = std::string(99, 'a') + "\xC3\x9C" + std::string(5000, 'b');
  EXPECT_EQ(cutWhenTooLong(longPath), std::string(99, 'a') + "...");  // Ü not cut in half
  const std::string longName = "BBS\\" + std::string(300, 'n');
  EXPECT_EQ(cutWhenTooLong(longName), longName.substr(0, 100) + "...");
  const std::string fine = "BBS\\" + std::string(200, 'n');
  EXPECT_EQ(cutWhenTooLong(fine), fine);
}

}  // namespace
}  // namespace quillory
