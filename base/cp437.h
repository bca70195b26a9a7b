#pragma once

#include <string_view>

namespace quillory {

// The character a CP437 byte shows on a PC screen, as UTF-8. Bytes below 0x20
// and 0x7F give their screen glyphs (0x01 is a smiling face), NUL a blank.
std::string_view cp437ToUtf8(unsigned char byte);

}  // namespace quillory
