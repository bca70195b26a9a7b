/*
 * Tests the size before any byte, so "@X0" fails without a read past its end, and "@X0G" fails
 * because G has the value -1.
 */
#include "base/colour_code.h"

namespace quillory {

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool beginsColourCode(std::string_view text, size_t at) {
  return at + kColourCodeSize <= text.size() && text[at] == '@' && (text[at + 1] == 'X' || text[at + 1] == 'x') &&
         hexDigitValue(text[at + 2]) >= 0 && hexDigitValue(text[at + 3]) >= 0;
}

}  // namespace quillory
