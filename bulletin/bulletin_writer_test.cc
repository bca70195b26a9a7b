/*
 * Checks the two conversions that prepare values for a bulletin row, the cut to megabytes and the
 * masking of names, against tables of inputs and results.
 */
#include "bulletin/bulletin_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace quillory {
namespace {

TEST(ToMegabytesTest, CutsKilobytesToTenthsOfAMegabyte) {
  const struct {
    float kilobytes;
    float megabytes;
  } cases[] = {
      {0, 0.0f},          {99, 0.0f},          {100, 0.1f},          {199, 0.1f},
      {1999, 1.9f},       {123456, 123.4f},    {9999999, 9999.9f},   {10000000, 10000.0f},
      {2147483648.0f, 2147483.6f},
  };
  for (const auto& c : cases) {
    // Compares bits, so a result one step away from the nearest float fails. For 2147483648 the
    // steps are 21474836.48, 21474836 and 2147483.6.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(toMegabytes(c.kilobytes)), std::bit_cast<std::uint32_t>(c.megabytes))
        << c.kilobytes;
  }
}

// The cases pair names that must change with near misses such as "@Xtreme", where "t" is no
// hexadecimal digit, and "@X1", which is one digit short.
TEST(ShownNameTest, NamesCannotFormDisplayCodes) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"@CLS@", "?CLS@"},
      {"@MORE@@MORE@", "?MORE??MORE@"},
      {"@X4F@X80", "?X4F?X80"},
      {"@x0f", "?x0f"},
      {"@XaB", "?XaB"},
      {"@Xtreme", "@Xtreme"},
      {"@X1", "@X1"},
      {"J@ck", "J@ck"},
      {"bob@home", "bob@home"},
      {"a@b c@d", "a@b c@d"},
      {"a@b\tc@d", "a?b?c@d"},
      {"@@", "?@"},
      {"Evil\r\n\x1B[2J\x1A\x7F\xB3", "Evil???[2J??\xB3"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shownName(c.name), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace quillory
