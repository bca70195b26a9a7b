/*
 * A table of byte strings and the lines expected from them pins how line ends, NULs, the byte
 * order mark and the end-of-file byte work together.
 */
#include "config/config_lines.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// A NUL inside a literal would end the string early when it is built from a char pointer, so "~"
// stands in for it here; a case using this helper cannot contain a real "~".
std::string nul(const char* text) {
  std::string s(text);
  for (char& c : s) {
    if (c == '~') c = '\0';
  }
  return s;
}

TEST(ConfigLinesTest, LineRules) {
  using L = std::vector<std::string>;
  // The expected result shared by the cases that differ only in line ends or in a leading byte
  // order mark. The splitter itself has no limit of seven, as the nine-line case shows.
  const L seven{"1", "2", "3", "4", "5", "6", "7"};
  const struct {
    std::string name;
    std::string bytes;
    L lines;
  } cases[] = {
      {"CR LF line ends", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", seven},
      {"last line without a line end", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", seven},
      {"CR alone ends lines", "1\r2\r3\r4\r5\r6\r7\r", seven},
      {"LF alone ends lines", "1\n2\n3\n4\n5\n6\n7\n", seven},
      {"mixed line ends", "1\r\n2\n3\r4\r\n5\n6\r7", seven},
      {"byte order mark skipped", "\xEF\xBB\xBF" "1\n2\n3\n4\n5\n6\n7\n", seven},
      {"byte order mark only at the start", "1\n\xEF\xBB\xBF", L{"1", "\xEF\xBB\xBF"}},
      {"LF CR is two line ends", "1\n\r3", L{"1", "", "3"}},
      {"CR CR is an empty line", "1\r\r3", L{"1", "", "3"}},
      {"only one LF belongs to a CR", "1\r\n\n3", L{"1", "", "3"}},
      {"empty last line", "1\r\n\r\n", L{"1", ""}},
      {"six lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", L{"1", "2", "3", "4", "5", "6"}},
      {"empty file", "", L{}},
      {"0x1A ends the file", "1\r\n2\x1A" "3\r\n", L{"1", "2"}},
      {"0x1A after a line end", "1\r\n\x1A junk", L{"1"}},
      {"NULs dropped, CR NUL LF one line end", nul("~1~\r~\n2~"), L{"1", "2"}},
      {"blanks kept", "  a  \r\n", L{"  a  "}},
      {"lines after the seventh", "1\r2\r3\r4\r5\r6\r7\r8\r9", L{"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(configLines(c.bytes), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace quillory
