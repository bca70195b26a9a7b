#pragma once

#include <cstddef>
#include <string_view>

namespace quillory {

// The board's colour code: "@X" (or "@x") and two hexadecimal digits of
// either case, the background's and the foreground's ("@X0F"). The one rule
// for the configuration's codes, the names shown in the bulletin and the
// viewer's colours.
inline constexpr size_t kColourCodeSize = 4;

// The value of a hexadecimal digit of either case; -1 for any other byte.
int hexDigitValue(char c);
// Whether a colour code begins at byte `at` of `text`.
bool beginsColourCode(std::string_view text, size_t at = 0);

}  // namespace quillory
