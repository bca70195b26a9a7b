/*
 * Parsing turns the notation into a flat list of segments. Rendering walks that list with one
 * cursor, spending one item on each field and copying the literals between. No text is rejected
 * while parsing, because bytes that form no field become literals; a mismatch between items and
 * fields shows only in rendering.
 */
#include "bulletin/row_template.h"

#include <stdexcept>

namespace quillory {
namespace {

using Kind = TemplateSegment::Kind;

void appendLiteral(std::vector<TemplateSegment>& segments, char c) {
  if (segments.empty() || segments.back().kind != Kind::Literal) segments.push_back({});
  segments.back().literal.push_back(c);
}

size_t countRun(std::string_view text, size_t from, char c) {
  size_t end = from;
  while (end < text.size() && text[end] == c) ++end;
  return end - from;
}

void appendText(std::string& out, std::string_view text, int width) {
  const auto w = static_cast<size_t>(width);
  out.append(text.substr(0, w));
  if (text.size() < w) out.append(w - text.size(), ' ');
}

void renderField(std::string& out, const TemplateSegment& field, const RowItem& item) {
  if (field.kind == Kind::Text && std::holds_alternative<std::string_view>(item)) {
    appendText(out, std::get<std::string_view>(item), field.width);
  } else if (field.kind == Kind::Number && std::holds_alternative<float>(item)) {
    appendNumber(out, std::get<float>(item), field.number);
  } else {
    throw std::logic_error("renderRow: an item of the wrong kind for its field");
  }
}

}  // namespace

RowTemplate parseTemplate(std::string_view text) {
  RowTemplate parsed;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\\') {
      // The width counts both backslashes: two blanks between them give 2 + 2 = 4, none gives 2.
      // Without a closing backslash only this one byte becomes literal and scanning goes on at the
      // next, so a later backslash can still open a field.
      const size_t blanks = countRun(text, i + 1, ' ');
      const size_t close = i + 1 + blanks;
      if (close < text.size() && text[close] == '\\') {
        TemplateSegment field;
        field.kind = Kind::Text;
        field.width = static_cast<int>(blanks + 2);
        parsed.segments.push_back(field);
        i = close + 1;
        continue;
      }
    } else if (text[i] == '#') {
      TemplateSegment field;
      field.kind = Kind::Number;
      const size_t integers = countRun(text, i, '#');
      field.number.integerPositions = static_cast<int>(integers);
      i += integers;
      // A point joins the number only after a "#": "##." is a field with a point and no decimals,
      // while ".#" is a literal point and then a field.
      if (i < text.size() && text[i] == '.') {
        field.number.hasPoint = true;
        const size_t decimals = countRun(text, i + 1, '#');
        field.number.decimals = static_cast<int>(decimals);
        i += 1 + decimals;
      }
      parsed.segments.push_back(field);
      continue;
    }
    appendLiteral(parsed.segments, text[i]);
    ++i;
  }
  return parsed;
}

std::string renderRow(const RowTemplate& rowTemplate, std::span<const RowItem> items) {
  const std::vector<TemplateSegment>& segments = rowTemplate.segments;
  std::string out;
  size_t next = 0;
  for (const RowItem& item : items) {
    // Counting the steps keeps a template of literals alone from looping forever: with one
    // literal, the steps are copy, wrap, throw.
    for (size_t skipped = 0; next == segments.size() || segments[next].kind == Kind::Literal; ++skipped) {
      if (skipped > segments.size()) throw std::logic_error("renderRow: a template without fields");
      if (next == segments.size()) {
        next = 0;
      } else {
        out.append(segments[next++].literal);
      }
    }
    renderField(out, segments[next++], item);
    while (next < segments.size() && segments[next].kind == Kind::Literal) out.append(segments[next++].literal);
  }
  return out;
}

}  // namespace quillory
