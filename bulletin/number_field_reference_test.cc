// Number fields checked against a slow, plainly correct rendering: the float's
// exact decimal expansion from its bits with big-integer arithmetic, then the
// field's rounding done on a scaled integer. Covers every float a counter of
// 0 to 2^24 or a megabyte value can be.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "bulletin/number_field.h"

namespace quillory {
namespace {

#ifdef QUILLORY_SANITIZE_BUILD
constexpr std::uint32_t kStride = 61;  // the instrumented build checks a sample
#else
constexpr std::uint32_t kStride = 1;
#endif

// Unsigned big integer, base 10^9, least significant limb first.
struct BigInt {
  std::vector<std::uint32_t> limbs{0};

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product % 1000000000u);
      carry = product / 1000000000u;
    }
    while (carry) {
      limbs.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
      carry /= 1000000000u;
    }
  }

  std::string decimal() const {
    std::string out = std::to_string(limbs.back());
    for (size_t i = limbs.size() - 1; i-- > 0;) {
      const std::string part = std::to_string(limbs[i]);
      out += std::string(9 - part.size(), '0') + part;
    }
    return out;
  }
};

// The magnitude exactly: all its digits, and how many of them follow the point.
struct Exact {
  std::string digits;
  int fractionDigits;
};

Exact exactMagnitude(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const int exponentBits = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t mantissa = bits & 0x7FFFFF;
  int exponent = -149;
  if (exponentBits != 0) {
    mantissa |= 0x800000;
    exponent = exponentBits - 150;
  }
  BigInt n;
  n.limbs = {mantissa % 1000000000u};
  if (mantissa >= 1000000000u) n.limbs.push_back(mantissa / 1000000000u);
  // m × 2^e, or m × 5^-e / 10^-e when e is negative.
  for (int i = 0; i < std::abs(exponent); ++i) n.multiply(exponent > 0 ? 2 : 5);
  return {n.decimal(), std::max(0, -exponent)};
}

// Adds one to a decimal digit string.
std::string plusOne(std::string digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  return "1" + digits;
}

std::string stripLeadingZeros(std::string digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

// Shows `value` in a field of P integer positions and D decimals (D = 0 and
// no point for "######"), following the rules as written.
std::string reference(float value, int P, bool point, int D) {
  const bool negative = value < 0;
  Exact exact = exactMagnitude(value);
  std::string digits = stripLeadingZeros(exact.digits);
  int pointPos = static_cast<int>(digits.size()) - exact.fractionDigits;  // digits before the point, may be <= 0
  if (digits != "0") {
    // 16 significant digits; an exact tie goes to the even neighbour, as an
    // exact binary-to-decimal conversion does.
    if (digits.size() > 16) {
      const std::string kept = digits.substr(0, 16);
      const std::string rest = digits.substr(16);
      const bool above = rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string::npos);
      const bool tie = rest[0] == '5' && !above;
      const bool up = above || (tie && (kept.back() - '0') % 2 == 1);
      std::string rounded = up ? plusOne(kept) : kept;
      if (rounded.size() > 16) ++pointPos;
      digits = rounded.substr(0, 16);
    }
    digits.erase(digits.find_last_not_of('0') + 1);
  }
  // The value times 10^D as a whole number, rounded half up.
  std::string scaled;
  const int keep = pointPos + D;
  if (digits == "0" || keep < 0) {
    scaled = "0";
  } else if (keep >= static_cast<int>(digits.size())) {
    scaled = digits + std::string(static_cast<size_t>(keep) - digits.size(), '0');
  } else {
    scaled = digits.substr(0, static_cast<size_t>(keep));
    if (digits[static_cast<size_t>(keep)] >= '5') scaled = plusOne(scaled.empty() ? "0" : scaled);
    if (scaled.empty()) scaled = "0";
  }
  scaled = stripLeadingZeros(scaled);
  if (scaled.size() <= static_cast<size_t>(D)) scaled = std::string(static_cast<size_t>(D) + 1 - scaled.size(), '0') + scaled;
  std::string integer = stripLeadingZeros(scaled.substr(0, scaled.size() - static_cast<size_t>(D)));
  const std::string fraction = point ? "." + scaled.substr(scaled.size() - static_cast<size_t>(D)) : "";
  const int I = integer == "0" ? 0 : static_cast<int>(integer.size());
  const int N = I + (negative ? 1 : 0);
  const std::string sign = negative ? "-" : "";
  if (N > P) return "%" + sign + integer + fraction;
  const bool zeroDigit = I == 0 && N < P;
  return std::string(static_cast<size_t>(P - N - (zeroDigit ? 1 : 0)), ' ') + sign +
         (zeroDigit ? "0" : (I == 0 ? "" : integer)) + fraction;
}

// The first failures of `check(i)` for i in [0, count).
template <typename Check>
std::vector<std::string> failuresOver(std::uint64_t count, Check check) {
  std::vector<std::string> failures;
  for (std::uint64_t i = 0; i < count && failures.size() < 10; ++i) {
    std::string failure = check(i);
    if (!failure.empty()) failures.push_back(std::move(failure));
  }
  return failures;
}

std::string compare(float value, int P, bool point, int D) {
  const std::string want = reference(value, P, point, D);
  std::string got;
  appendNumber(got, value, {P, point, D});
  if (want == got) return "";
  return "bits " + std::to_string(std::bit_cast<std::uint32_t>(value)) + ": want '" + want + "' got '" + got + "'";
}

TEST(NumberFieldReferenceTest, ReferenceAgreesWithTheDocumentedExamples) {
  EXPECT_EQ(reference(9999.95f, 4, true, 1), "%10000.0");
  EXPECT_EQ(reference(0.05f, 4, true, 1), "   0.1");
  EXPECT_EQ(reference(0.35f, 4, true, 1), "   0.3");
  EXPECT_EQ(reference(-0.5f, 6, false, 0), "    -1");
  EXPECT_EQ(reference(2147483648.0f, 6, false, 0), "%2147483648");
  EXPECT_EQ(reference(0.0f, 4, true, 1), "   0.0");
}

TEST(NumberFieldReferenceTest, EveryCounterValue) {
  const auto failures = failuresOver((1u << 24) / kStride + 1, [&](std::uint64_t i) {
    return compare(static_cast<float>(i * kStride), 6, false, 0);
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(NumberFieldReferenceTest, EveryMegabyteValue) {
  const std::uint64_t tenths = 2147483648ull / 1000 + 1;  // megabytes of every 32-bit kilobyte count
  const auto failures = failuresOver(tenths * 10 / kStride + 1, [&](std::uint64_t i) {
    return compare(static_cast<float>(static_cast<double>(i * kStride) / 10.0), 4, true, 1);
  });
  EXPECT_TRUE(failures.empty()) << failures.front();
}

}  // namespace
}  // namespace quillory
