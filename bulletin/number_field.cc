/*
 * Turns a float into the text of a fixed-width number field. The value becomes a string of decimal
 * digits with an exponent, is rounded on those digits, and is then laid out around the point.
 * Working on digits keeps binary arithmetic out of the rounding, so a result depends on the stored
 * value alone.
 */
#include "bulletin/number_field.h"

#include <charconv>
#include <cmath>

namespace quillory {
namespace {

// value = 0.d1d2...dn × 10^exponent, d1 not 0 unless the value is zero.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool isZero() const { return digits == "0"; }
};

const Decimal kZero{"0", 0};

void dropTrailingZeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// The exact magnitude rounded to 16 significant digits. A double holds every
// float exactly, and to_chars converts it exactly.
Decimal decimalDigits(float value) {
  // Both zeros end here, because the form 0.d1d2... needs a first digit other than 0.
  if (value == 0.0f) return kZero;
  char text[64];
  const double magnitude = std::fabs(static_cast<double>(value));
  const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 15);
  // text is "d.ddddddddddddddde±XX"
  Decimal decimal;
  decimal.digits.push_back(text[0]);
  decimal.digits.append(text + 2, 15);
  int exponent = 0;
  for (const char* p = text + 19; p < result.ptr; ++p) exponent = exponent * 10 + (*p - '0');
  // One is added because the text has a digit before the point and Decimal has none: 123.4 is
  // 1.234e+02, so its exponent is 3.
  decimal.exponent = (text[18] == '-' ? -exponent : exponent) + 1;
  dropTrailingZeros(decimal.digits);
  return decimal;
}

// Half up on the magnitude, keeping `keep` digits (K = E + D).
Decimal roundToDigits(Decimal decimal, int keep) {
  const int count = static_cast<int>(decimal.digits.size());
  // The value is below a tenth of the last place kept, so it cannot round up: 0.04 without
  // decimals has exponent -1.
  if (keep < 0) return kZero;
  if (keep >= count) return decimal;
  const bool roundUp = decimal.digits[static_cast<size_t>(keep)] >= '5';
  decimal.digits.resize(static_cast<size_t>(keep));
  if (!roundUp) {
    if (keep == 0) return kZero;
    dropTrailingZeros(decimal.digits);
    return decimal;
  }
  // Carries through the nines. 9999.95f to one decimal keeps 99999, turns it into zeros, gains a
  // leading 1 and a higher exponent, and ends as 10000.0.
  int i = keep - 1;
  while (i >= 0 && decimal.digits[static_cast<size_t>(i)] == '9') {
    decimal.digits[static_cast<size_t>(i)] = '0';
    --i;
  }
  if (i >= 0) {
    ++decimal.digits[static_cast<size_t>(i)];
  } else {
    // Also reached when no digit is kept: 0.5 to a whole number becomes 1.
    decimal.digits.insert(decimal.digits.begin(), '1');
    ++decimal.exponent;
  }
  dropTrailingZeros(decimal.digits);
  return decimal;
}

// Anything that is not a number of the statistics still gets a defined form.
void appendNonFinite(std::string& out, float value) {
  out.push_back('%');
  if (std::signbit(value)) out.push_back('-');
  out.append(std::isnan(value) ? "NAN" : "INF");
}

}  // namespace

void appendNumber(std::string& out, float value, const NumberField& field) {
  if (!std::isfinite(value)) return appendNonFinite(out, value);
  // Taken before rounding; -0.0f compares equal to zero and so gets no sign.
  const bool negative = value < 0.0f;
  const Decimal exact = decimalDigits(value);
  const Decimal rounded = roundToDigits(exact, exact.exponent + field.decimals);

  const int integerCount = (!rounded.isZero() && rounded.exponent > 0) ? rounded.exponent : 0;
  std::string integerDigits = rounded.digits.substr(0, static_cast<size_t>(integerCount));
  // Puts back the zeros dropped after rounding: 10000 is held as "1" with exponent 5.
  integerDigits.resize(static_cast<size_t>(integerCount), '0');

  std::string fraction;
  if (field.hasPoint) {
    // Zeros between the point and the first digit: 0.001 has exponent -2 and so needs two.
    std::string fractionDigits(rounded.exponent < 0 ? static_cast<size_t>(-rounded.exponent) : 0, '0');
    if (rounded.digits.size() > static_cast<size_t>(integerCount)) {
      fractionDigits.append(rounded.digits, static_cast<size_t>(integerCount));
    }
    fractionDigits.resize(static_cast<size_t>(field.decimals), '0');
    fraction = "." + fractionDigits;
  }

  // The sign uses up an integer position, so -7 does not fit a field of one and becomes "%-7".
  const int needed = integerCount + (negative ? 1 : 0);
  if (needed > field.integerPositions) {
    out.push_back('%');
    if (negative) out.push_back('-');
    out.append(integerDigits).append(fraction);
    return;
  }
  // The 0 before the point gives way when the sign needs its place: -0.5 in "#.#" is "-.5".
  const bool leadingZero = integerCount == 0 && needed < field.integerPositions;
  out.append(static_cast<size_t>(field.integerPositions - needed - (leadingZero ? 1 : 0)), ' ');
  if (negative) out.push_back('-');
  out.append(leadingZero ? "0" : integerDigits).append(fraction);
}

}  // namespace quillory
