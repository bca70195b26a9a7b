#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bulletin/number_field.h"

namespace quillory {

// One piece of a row template: bytes written as they stand, a text field of
// a width, or a number field.
struct TemplateSegment {
  enum class Kind { Literal, Text, Number };
  Kind kind = Kind::Literal;
  std::string literal;
  int width = 0;  // text fields
  NumberField number;
};

struct RowTemplate {
  std::vector<TemplateSegment> segments;
};

// A text (any bytes) or a number handed to a row.
using RowItem = std::variant<std::string_view, float>;

// Splits a template text: backslash, n blanks, backslash is a text field of
// width n + 2; a run of "#", optionally "." and more "#", is a number field;
// every other byte is literal.
RowTemplate parseTemplate(std::string_view text);

// Fills field k with item k, writing the literals around the fields; texts
// are left-aligned and cut or filled with blanks to the field's width. Starts
// the template again when items remain at its end. Throws std::logic_error
// for an item of the wrong kind or a template without fields.
std::string renderRow(const RowTemplate& rowTemplate, std::span<const RowItem> items);

}  // namespace quillory
