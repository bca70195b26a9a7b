#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Text is CP437 bytes: a blank is 0x20 only, and case folding changes only
// the letters A to Z and a to z.

// Blanks removed from both ends, or from the front only.
std::string_view trimBlanks(std::string_view text);
std::string_view withoutLeadingBlanks(std::string_view text);
// Only the letters a to z change.
std::string upperCaseAscii(std::string_view text);
inline bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);
// Control bytes (below 0x20, and 0x7F) shown as "?", so that shown text can
// never carry line ends or escape sequences.
std::string printable(std::string_view text);

}  // namespace quillory
