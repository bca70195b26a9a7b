/*
 * Builds the bulletin as one byte string and puts it in its file. Borders and headings are
 * appended piece by piece, while data rows come from row templates filled with colour codes, names
 * and numbers. Both ways must give the same visible column width, so headings, segment width and
 * templates have to change together. The whole text exists before the file is opened, and a
 * separate try checks the path without rendering.
 */
#include "bulletin/bulletin_writer.h"

#include <array>
#include <cmath>
#include <vector>

#include "base/ascii.h"
#include "base/colour_code.h"

namespace quillory {
namespace {

// The templates as written, with "|" standing for the vertical bar 0xB3.
constexpr std::string_view kFirstRowTemplate =
    R"(\  \| \  \\              \ \  \###### \  \| \  \\              \ \  \###### \  \| \  \\              \ \  \###### \  \|@X0F)";
// Both number forms take six places, which keeps the two tables equally wide. Their order must
// match the inMegabytes flags renderBulletin passes: a whole number, then two with a decimal.
constexpr std::string_view kSecondRowTemplate =
    R"(\  \| \  \\              \ \  \###### \  \| \  \\              \ \  \####.# \  \| \  \\              \ \  \####.# \  \|@X0F)";

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kWhite = "@X0F";
constexpr char kVertical = '\xB3';
// Visible width between two bars: blank, 16 for the name, blank, 6 for the number, blank. The
// four-byte colour fields are not counted.
constexpr int kSegmentWidth = 25;

RowTemplate parseWithBars(std::string_view text) {
  std::string bytes(text);
  for (char& c : bytes) {
    if (c == '|') c = kVertical;
  }
  return parseTemplate(bytes);
}

struct BorderBytes {
  char left, tee, right;
};
constexpr BorderBytes kTopBorder{'\xDA', '\xC2', '\xBF'};
constexpr BorderBytes kMiddleBorder{'\xC3', '\xC5', '\xB4'};
constexpr BorderBytes kBottomBorder{'\xC0', '\xC1', '\xD9'};

void appendBorder(std::string& out, const SiteConfig& site, BorderBytes border) {
  const std::string segment(kSegmentWidth, '\xC4');
  out.append(site.frameColor);
  out.push_back(border.left);
  out.append(segment).push_back(border.tee);
  out.append(segment).push_back(border.tee);
  out.append(segment).push_back(border.right);
  out.append(kWhite).append(kLineEnd);
}

// The blanks and the heading must add up to kSegmentWidth: 10 + 5 + 10 for "Calls", 8 + 8 + 9 for
// "Messages".
struct HeadingCell {
  int before;
  std::string_view heading;
  int after;
};
constexpr std::array<HeadingCell, 3> kFirstHeadings{{{10, "Calls", 10}, {9, "Uploads", 9}, {8, "Downloads", 8}}};
constexpr std::array<HeadingCell, 3> kSecondHeadings{
    {{8, "Messages", 9}, {6, "Megs Uploaded", 6}, {5, "Megs Downloaded", 5}}};

void appendHeadings(std::string& out, const SiteConfig& site, const std::array<HeadingCell, 3>& cells) {
  for (const HeadingCell& cell : cells) {
    out.append(site.frameColor).push_back(kVertical);
    out.append(static_cast<size_t>(cell.before), ' ');
    out.append(site.headingColor).append(cell.heading);
    out.append(static_cast<size_t>(cell.after), ' ');
  }
  out.append(site.frameColor).push_back(kVertical);
  out.append(kWhite).append(kLineEnd);
}

struct Column {
  RankCategory category;
  bool inMegabytes;
};

void appendDataRows(std::string& out, const SiteConfig& site, const TopTables& tables,
                    const RowTemplate& rowTemplate, const std::array<Column, 3>& columns) {
  for (int slot = 1; slot <= kTopSlots; ++slot) {
    // The items hold views into these strings, so they must stay in place until renderRow returns.
    std::array<std::string, 3> names;
    std::vector<RowItem> items;
    for (size_t c = 0; c < columns.size(); ++c) {
      const TopEntry& e = entry(tableOf(tables, columns[c].category), slot);
      names[c] = shownName(e.name);
      // Five items a column and the closing frame colour make 16, one for each template field in
      // order; a surplus item would start the template again. An empty colour still fills its
      // field with four blanks.
      items.insert(items.end(), {site.frameColor, site.nameColor, names[c], site.numberColor,
                                 columns[c].inMegabytes ? toMegabytes(e.value) : e.value});
    }
    items.push_back(site.frameColor);
    out.append(renderRow(rowTemplate, items)).append(kLineEnd);
  }
}

}  // namespace

// Parsed on the first call and kept, so the reference stays valid for later rows.
const RowTemplate& firstRowTemplate() {
  static const RowTemplate parsed = parseWithBars(kFirstRowTemplate);
  return parsed;
}

const RowTemplate& secondRowTemplate() {
  static const RowTemplate parsed = parseWithBars(kSecondRowTemplate);
  return parsed;
}

float toMegabytes(float kilobytes) {
  // 1999 gives 19.99, cut to 19, then 1.9. The floor goes downwards for negatives too: -50 gives
  // -0.1.
  return static_cast<float>(std::floor(static_cast<double>(kilobytes) / 100.0) / 10.0);
}

// Eleven fixed lines, plus kTopSlots data rows for each table.
std::string renderBulletin(const SiteConfig& site, const TopTables& tables) {
  std::string out;
  out.append("@CLS@").append(kLineEnd);
  appendBorder(out, site, kTopBorder);
  appendHeadings(out, site, kFirstHeadings);
  appendBorder(out, site, kMiddleBorder);
  appendDataRows(out, site, tables, firstRowTemplate(),
                 {{{RankCategory::Calls, false}, {RankCategory::Uploads, false}, {RankCategory::Downloads, false}}});
  appendBorder(out, site, kBottomBorder);
  out.append("@MOREON@@MORE@").append(kLineEnd);
  appendBorder(out, site, kTopBorder);
  appendHeadings(out, site, kSecondHeadings);
  appendBorder(out, site, kMiddleBorder);
  appendDataRows(out, site, tables, secondRowTemplate(),
                 {{{RankCategory::Messages, false}, {RankCategory::MegsUploaded, true},
                   {RankCategory::MegsDownloaded, true}}});
  appendBorder(out, site, kBottomBorder);
  out.append(25, ' ').append("@X08Quillory 1.0 by Brantwick@X0F").append(kLineEnd);
  return out;
}

std::string shownName(std::string_view name) {
  std::string shown = printable(name);
  // Right to left, so that each "@" knows whether another follows before a blank.
  bool atFollows = false;
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == ' ') atFollows = false;
    if (name[i] != '@') continue;
    // Tests read the original name while changes go to the copy, so both must have equal length.
    // "@A@ B" becomes "?A@ B": the last "@" has no partner before the blank.
    if (atFollows || beginsColourCode(name, i)) shown[i] = '?';
    atFollows = true;
  }
  return shown;
}

std::vector<std::string> writeBulletin(const SiteConfig& site, std::span<const ProtectedFile> protectedFiles,
                                       const TopTables& tables, BoardPath bulletin) {
  // Rendered first, so a failure here leaves the bulletin's file unopened.
  const std::string bytes = renderBulletin(site, tables);
  OutputFile file = openForWriting(std::move(bulletin), "the bulletin", protectedFiles);
  writeBytes(file, bytes);
  closeFile(file);
  return file.warnings;
}

}  // namespace quillory

namespace quillory {

// Passes the same label and protected files as writeBulletin; keep the two in step, or the try
// stops predicting the write.
WriteTried tryBulletin(std::span<const ProtectedFile> protectedFiles, BoardPath bulletin) {
  return tryForWriting(std::move(bulletin), "the bulletin", protectedFiles);
}

}  // namespace quillory
