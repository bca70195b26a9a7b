#pragma once

#include <string>

namespace quillory {

// A number field of a row template: "######" has six integer positions and
// no point, "####.#" four integer positions, a point and one decimal.
struct NumberField {
  int integerPositions = 1;
  bool hasPoint = false;
  int decimals = 0;
};

// Appends `value` as the field shows it: the float's exact value rounded to
// 16 significant digits, then half up on the magnitude to the field's
// decimals, right-aligned with a 0 before the point. A value too wide for the
// field is written as "%" and its digits, without spaces, wider than the field.
void appendNumber(std::string& out, float value, const NumberField& field);

}  // namespace quillory
