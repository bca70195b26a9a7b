#include "base/shown_text.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// How messages show outside text on Linux: the configuration's is CP437,
// the host's UTF-8, and neither may carry a control character to the terminal.
TEST(ShownTextTest, EachKindByItsRule) {
  const struct {
    std::string configured;
    std::string shown;
  } configuredCases[] = {
      {"C:\\BBS\\M\x9ALL", "C:\\BBS\\M\xC3\x9CLL"},              // Ü
      {"GEN\\\xB3TOP\xDB.BBS", "GEN\\\xE2\x94\x82TOP\xE2\x96\x88.BBS"},  // │ █
      {"a\x1b[2J\tb\x7F", "a?[2J?b?"},
  };
  for (const auto& c : configuredCases) EXPECT_EQ(shownCp437Text(c.configured), c.shown) << c.configured;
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
  for (const auto& c : hostCases) EXPECT_EQ(shownUtf8Text(c.host), c.shown) << c.host;
}

// A name typed in a UTF-8 editor has a CP437 form when CP437 has each of
// its characters; plain ASCII, a byte that is not UTF-8 or a character CP437
// lacks gives none.
TEST(ShownTextTest, Cp437FormOfUtf8Names) {
  const struct {
    std::string text;
    std::optional<std::string> form;
  } cases[] = {
      {"D\xC3\xA4mon", "D\x84mon"},                      // ä
      {"\xC3\x9C\xE2\x96\x88 \xC2\xA0x", "\x9A\xDB \xFFx"},  // Ü █, no-break space
      {"Dmon", std::nullopt},
      {"D\x84mon", std::nullopt},                          // CP437 already
      {"D\xC5\x82mon", std::nullopt},                      // ł
      {"\xE2\x98\xBA", std::nullopt},                      // the screen glyph of 0x01 is no name's
      {"D\xC3", std::nullopt},                             // cut off
  };
  for (const auto& c : cases) EXPECT_EQ(cp437FormOfUtf8(c.text), c.form) << c.text;
}

}  // namespace
}  // namespace quillory
