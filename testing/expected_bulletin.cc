/*
 * Assembles the full text of a bulletin as one string: a clear code, the first table, a pause, the
 * second table and a closing line. expectedBulletin() makes the two heading lines with cell() and
 * hands them to table(), which brings the rows to 15 and sets them between borders. Borders and
 * headings take the colour codes as given, while dataRow() brings each to four bytes.
 */
#include "testing/expected_bulletin.h"

namespace quillory::testing {
namespace {

const std::string kBar = "\xB3";
const std::string kCrLf = "\r\n";

// The inner width of a column: in a data row 1 + 16 + 1 + 6 + 1 = 25, since colour codes take no
// room on the screen.
std::string line25() { return std::string(25, '\xC4'); }

std::string border(const Colours& c, const char* left, const char* tee, const char* right) {
  return c.frame + left + line25() + tee + line25() + tee + line25() + right + "@X0F" + kCrLf;
}

// The blanks and the heading must add up to 25 to meet the borders, as in 10 + "Calls" + 10.
std::string cell(const Colours& c, int before, const std::string& heading, int after) {
  return c.frame + kBar + std::string(before, ' ') + c.heading + heading + std::string(after, ' ');
}

std::string fit16(std::string name) {
  name.resize(16, ' ');
  return name;
}

// An empty code becomes four blanks, and a longer one is cut.
std::string code4(std::string code) {
  code.resize(4, ' ');
  return code;
}

std::string dataRow(const Colours& c, const ExpectedRow& row) {
  std::string out;
  for (const ExpectedCell& e : row) {
    out += code4(c.frame) + kBar + " " + code4(c.name) + fit16(e.name) + " " + code4(c.number) + e.number + " ";
  }
  return out + code4(c.frame) + kBar + "@X0F" + kCrLf;
}

std::string table(const Colours& c, const std::string& headings, std::vector<ExpectedRow> rows,
                  const ExpectedRow& empty) {
  // Also drops rows past the fifteenth.
  rows.resize(15, empty);
  std::string out = border(c, "\xDA", "\xC2", "\xBF") + headings + border(c, "\xC3", "\xC5", "\xB4");
  for (const ExpectedRow& row : rows) out += dataRow(c, row);
  return out + border(c, "\xC0", "\xC1", "\xD9");
}

}  // namespace

std::string expectedBulletin(const Colours& c, std::vector<ExpectedRow> first, std::vector<ExpectedRow> second) {
  const std::string firstHeadings =
      cell(c, 10, "Calls", 10) + cell(c, 9, "Uploads", 9) + cell(c, 8, "Downloads", 8) + c.frame + kBar + "@X0F" + kCrLf;
  const std::string secondHeadings = cell(c, 8, "Messages", 9) + cell(c, 6, "Megs Uploaded", 6) +
                                     cell(c, 5, "Megs Downloaded", 5) + c.frame + kBar + "@X0F" + kCrLf;
  return "@CLS@" + kCrLf + table(c, firstHeadings, std::move(first), {kEmptyWhole, kEmptyWhole, kEmptyWhole}) +
         "@MOREON@@MORE@" + kCrLf +
         table(c, secondHeadings, std::move(second), {kEmptyWhole, kEmptyTenths, kEmptyTenths}) +
         std::string(25, ' ') + "@X08Quillory 1.0 by Brantwick@X0F" + kCrLf;
}

// 12 becomes "    12"; 1234567 has more than six digits and becomes "%1234567".
ExpectedCell whole(std::string name, long long value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), ' ');
  return {std::move(name), digits.size() > 6 ? "%" + digits : digits};
}

}  // namespace quillory::testing
