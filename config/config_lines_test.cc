#include "config/config_lines.h"

#include <gtest/gtest.h>

#include "files/run_failure.h"

namespace quillory {
namespace {

struct ByteString {
  std::string bytes;
  size_t pos = 0;
  int operator()() { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; }
};

std::optional<ConfigLines> linesOf(std::string bytes) {
  ByteString source{std::move(bytes)};
  try {
    return readConfigLines(std::ref(source));
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

std::string nul(const char* text) {
  std::string s(text);
  for (char& c : s) {
    if (c == '~') c = '\0';
  }
  return s;
}

TEST(ConfigLinesTest, LineRules) {
  using L = ConfigLines;
  const struct {
    std::string name;
    std::string bytes;
    std::optional<ConfigLines> lines;
  } cases[] = {
      {"seven CR LF lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", L{"1", "2", "3", "4", "5", "6", "7"}},
      {"last line without CR", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", L{"1", "2", "3", "4", "5", "6", "7"}},
      {"CR alone ends lines", "1\r2\r3\r4\r5\r6\r7\r", L{"1", "2", "3", "4", "5", "6", "7"}},
      {"empty seventh line", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\n", L{"1", "2", "3", "4", "5", "6", ""}},
      {"six lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"LF-only line ends", "1\n2\n3\n4\n5\n6\n7\n", std::nullopt},
      {"0x1A after line 7", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n\x1A junk", L{"1", "2", "3", "4", "5", "6", "7"}},
      {"0x1A in line 5", "1\r\n2\r\n3\r\n4\r\n5a\x1A" "b\r\n6\r\n7\r\n", std::nullopt},
      {"0x1A ends line 7", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\x1A", L{"1", "2", "3", "4", "5", "6", "7"}},
      {"NULs dropped", nul("~1~\r~\n2\r\n3\r\n4\r\n5\r\n6\r\n7~"), L{"1", "2", "3", "4", "5", "6", "7"}},
      {"LF inside a line is text", "a\nb\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", L{"a\nb", "2", "3", "4", "5", "6", "7"}},
      {"CR after a text LF is text", "a\n\rb\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", L{"a\n\rb", "2", "3", "4", "5", "6", "7"}},
      {"only one LF is swallowed", "1\r\n\n2\r3\r4\r5\r6\r7", L{"1", "\n2", "3", "4", "5", "6", "7"}},
      {"CR CR is an empty line", "1\r\r3\r4\r5\r6\r7\r", L{"1", "", "3", "4", "5", "6", "7"}},
      {"blanks kept", "  a  \r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", L{"  a  ", "2", "3", "4", "5", "6", "7"}},
      {"eighth line never read", "1\r2\r3\r4\r5\r6\r7\r8\n\x1A\0", L{"1", "2", "3", "4", "5", "6", "7"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linesOf(c.bytes), c.lines) << c.name;
  }
}

TEST(ConfigLinesTest, StopsAskingAfterTheSeventhLine) {
  ByteString source{"1\r2\r3\r4\r5\r6\r7\r" + std::string(100, 'x')};
  readConfigLines(std::ref(source));
  EXPECT_LE(source.pos, 15u);
}

}  // namespace
}  // namespace quillory
