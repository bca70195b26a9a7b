/*
 * Checks appendNumber against expected texts, with most values shown in both field shapes of the
 * bulletin. The cases gather around rounding, overflow of the field and the place of the sign.
 */
#include "bulletin/number_field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>


namespace quillory {
namespace {

constexpr NumberField kWhole{6, false, 0};
constexpr NumberField kTenths{4, true, 1};

std::string shown(float value, const NumberField& field) {
  std::string out;
  appendNumber(out, value, field);
  return out;
}

TEST(NumberFieldTest, RendersTheDocumentedValues) {
  // Ties depend on the stored float. 0.25 is exact and rounds up to 0.3, while 0.35f is stored
  // slightly below 0.35 and stays at 0.3. 9999.95f lies just above the tie, so rounding itself
  // makes it too wide for the field.
  const struct {
    float value;
    std::string whole;   // in "######"
    std::string tenths;  // in "####.#"
  } cases[] = {
      {0.0f, "     0", "   0.0"},
      {-0.0f, "     0", "   0.0"},
      {0.04f, "     0", "   0.0"},
      {0.05f, "     0", "   0.1"},
      {0.4f, "     0", "   0.4"},
      {0.5f, "     1", "   0.5"},
      {1.9f, "     2", "   1.9"},
      {12.3f, "    12", "  12.3"},
      {123.4f, "   123", " 123.4"},
      {9999.9f, " 10000", "9999.9"},
      {9999.95f, " 10000", "%10000.0"},
      {10000.0f, " 10000", "%10000.0"},
      {12345.6f, " 12346", "%12345.6"},
      {999999.0f, "999999", "%999999.0"},
      {999999.5f, "%1000000", "%999999.5"},
      {1000000.0f, "%1000000", "%1000000.0"},
      {-5.0f, "    -5", "  -5.0"},
      {-0.5f, "    -1", "  -0.5"},
      {2.5f, "     3", "   2.5"},
      {-2.5f, "    -3", "  -2.5"},
      {0.25f, "     0", "   0.3"},
      {0.35f, "     0", "   0.3"},
      {0.95f, "     1", "   0.9"},  // stored slightly below 0.95
      {99.96f, "   100", " 100.0"},
      {static_cast<float>(123456789), "%123456792", "%123456792.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.value, kWhole), c.whole) << "value " << c.value;
    EXPECT_EQ(shown(c.value, kTenths), c.tenths) << "value " << c.value;
  }
}

TEST(NumberFieldTest, LargestCounterIsItsFloat) {
  // A float has 24 significant bits, so 2147483647 is already 2147483648 before it is formatted,
  // and 16777217 becomes 16777216.
  EXPECT_EQ(shown(static_cast<float>(2147483647), kWhole), "%2147483648");
  EXPECT_EQ(shown(static_cast<float>(16777217), kWhole), "%16777216");
}

TEST(NumberFieldTest, OtherFieldShapes) {
  // Shapes the bulletin does not use: more decimals, a point with nothing after it, and a single
  // position that the sign has to share.
  EXPECT_EQ(shown(7.25f, {3, true, 2}), "  7.25");
  EXPECT_EQ(shown(0.001f, {2, true, 3}), " 0.001");
  EXPECT_EQ(shown(0.0004f, {2, true, 3}), " 0.000");
  EXPECT_EQ(shown(-0.5f, {1, true, 1}), "-.5");
  EXPECT_EQ(shown(3.0f, {2, true, 0}), " 3.");
  EXPECT_EQ(shown(-7.0f, {1, false, 0}), "%-7");
}

TEST(NumberFieldTest, NonFiniteValuesHaveAForm) {
  // The bit patterns are positive infinity, negative infinity and a quiet NaN. None of them is
  // padded to the width of the field.
  EXPECT_EQ(shown(std::bit_cast<float>(0x7F800000u), kWhole), "%INF");
  EXPECT_EQ(shown(std::bit_cast<float>(0xFF800000u), kWhole), "%-INF");
  EXPECT_EQ(shown(std::bit_cast<float>(0x7FC00000u), kTenths), "%NAN");
}

}  // namespace
}  // namespace quillory
