/*
 * Parsing and rendering are checked apart: a parsed template is turned into a short text for
 * comparison, and rendered rows are compared by their bytes or their size. The full-size row
 * templates get their items from one builder, while small templates written in place cover
 * wrapping and errors.
 */
#include "bulletin/row_template.h"

#include <gtest/gtest.h>

#include "bulletin/bulletin_writer.h"
#include <stdexcept>

namespace quillory {
namespace {

using Kind = TemplateSegment::Kind;

// Each segment ends in a blank, so "T4 N4.1 " is a text of width 4, then a number with four
// integer positions, a point and one decimal.
std::string describe(const RowTemplate& t) {
  std::string out;
  for (const TemplateSegment& s : t.segments) {
    switch (s.kind) {
      case Kind::Literal:
        out.append("'").append(s.literal).append("'");
        break;
      case Kind::Text:
        out.append("T").append(std::to_string(s.width));
        break;
      case Kind::Number:
        out.append("N").append(std::to_string(s.number.integerPositions));
        if (s.number.hasPoint) out.append(".").append(std::to_string(s.number.decimals));
        break;
    }
    out.append(" ");
  }
  return out;
}

TEST(ParseTemplateTest, Notation) {
  const struct {
    std::string text;
    std::string segments;
  } cases[] = {
      {"\\  \\", "T4 "},
      {"\\\\", "T2 "},
      {"\\  \\\\              \\", "T4 T16 "},
      {"######", "N6 "},
      {"####.#", "N4.1 "},
      {"##.", "N2.0 "},
      {"a.b", "'a.b' "},
      {".#", "'.' N1 "},
      {"\\ x\\", "'\\ x\\' "},
      {"\\ ", "'\\ ' "},
      {"ab\\  \\cd", "'ab' T4 'cd' "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(parseTemplate(c.text)), c.segments) << c.text;
  }
}

// Three columns of five items and a closing frame make 3 * 5 + 1 = 16. The items only view the
// texts, so the caller's strings must outlive the returned vector.
std::vector<RowItem> rowItems(std::string_view frame, std::string_view name, float value) {
  std::vector<RowItem> items;
  for (int column = 0; column < 3; ++column) {
    items.insert(items.end(), {frame, "@X0B", name, "@X0A", value});
  }
  items.push_back(frame);
  return items;
}

TEST(RenderRowTest, SixteenItemsFillTheWholeTemplate) {
  // A float holds 12.25 exactly, so the columns with one decimal show a true tie going up to 12.3.
  const std::string row = renderRow(secondRowTemplate(), rowItems("@X09", "Ann", 12.25f));
  const std::string column = "@X09\xB3 @X0BAnn              @X0A";
  EXPECT_EQ(row, column + "    12 " + column + "  12.3 " + column + "  12.3 @X09\xB3@X0F");
  EXPECT_EQ(row.size(), 123u);
}

// Width is counted in bytes, control bytes included: the four bytes of the last name get 12 blanks
// to reach 16.
TEST(RenderRowTest, TextsAreCutOrFilledToTheirWidth) {
  const struct {
    std::string frame;
    std::string name;
    std::string shownFrame;
    std::string shownName;
  } cases[] = {
      {"", "", "    ", std::string(16, ' ')},
      {"@X", std::string(16, 'n'), "@X  ", std::string(16, 'n')},
      {"@X0F", std::string(17, 'n') + "tail", "@X0F", std::string(16, 'n')},
      {"@X0Fx", "\r\n\x1B\xB3", "@X0F", "\r\n\x1B\xB3" + std::string(12, ' ')},
  };
  for (const auto& c : cases) {
    const std::string row = renderRow(firstRowTemplate(), rowItems(c.frame, c.name, 0.0f));
    const std::string column = c.shownFrame + "\xB3 @X0B" + c.shownName + " @X0A     0 ";
    EXPECT_EQ(row, column + column + column + c.shownFrame + "\xB3@X0F") << c.name;
  }
}

TEST(RenderRowTest, WideNumbersLengthenTheRow) {
  const std::string row = renderRow(firstRowTemplate(), rowItems("@X09", "", 1000000.0f));
  // Each number takes 8 bytes, "%" and seven digits, where its field has 6, so three of them
  // stretch the usual 123 bytes to 123 + 3 * 2 = 129.
  EXPECT_EQ(row.size(), 129u);
  EXPECT_NE(row.find("@X0A%1000000 @X09"), std::string::npos);
}

TEST(RenderRowTest, ItemsBeyondTheTemplateStartItAgain) {
  const RowTemplate t = parseTemplate("<\\\\|##>");
  const std::vector<RowItem> items{"ab", 1.0f, "cd"};
  EXPECT_EQ(renderRow(t, items), "<ab| 1><cd|");
  // The literal after a filled field is written even when no item is left, but output stops before
  // the next field, so "|" appears and ">" does not.
  const std::vector<RowItem> one{"x"};
  EXPECT_EQ(renderRow(t, one), "<x |");
}

TEST(RenderRowTest, ItemOfTheWrongKindFails) {
  const RowTemplate t = parseTemplate("\\\\##");
  const std::vector<RowItem> swapped{1.0f, "x"};
  EXPECT_THROW(renderRow(t, swapped), std::logic_error);
  const std::vector<RowItem> any{"x"};
  EXPECT_THROW(renderRow(parseTemplate("no fields"), any), std::logic_error);
}

}  // namespace
}  // namespace quillory
