/*
 * Renders outside text for messages by one compile-time choice: UTF-8, or the bytes themselves
 * with control bytes replaced. The UTF-8 renderer, the cutter and the CP437 converter all step
 * through text by the result of utf8Length. Each handles a result of 0 on its own, because a step
 * of 0 would keep its loop from ending.
 */
#include "base/shown_text.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/cp437.h"

namespace quillory {
namespace {

#ifdef _WIN32
constexpr bool kMessagesInUtf8 = false;  // the console shows the board's own code page
#else
constexpr bool kMessagesInUtf8 = true;
#endif

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::string cp437AsUtf8(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      shown.push_back('?');
    } else {
      shown.append(cp437ToUtf8(byte));
    }
  }
  return shown;
}

}  // namespace

size_t utf8Length(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The bytes 0x80 to 0xC1 and 0xF5 upward start no character; 0xC0 and 0xC1 could only begin
  // overlong forms.
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
  if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
  if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
  if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
  return length;
}

std::string shownCp437Text(std::string_view text) { return kMessagesInUtf8 ? cp437AsUtf8(text) : printable(text); }

std::string shownUtf8Text(std::string_view text) {
  if (!kMessagesInUtf8) return printable(text);
  std::string shown;
  while (!text.empty()) {
    const size_t length = utf8Length(text);
    // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
    const bool c1 = length == 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
                    static_cast<unsigned char>(text[1]) <= 0x9F;
    if (length == 0 || c1 || (length == 1 && isControl(static_cast<unsigned char>(text[0])))) {
      shown.push_back('?');
      text.remove_prefix(length == 0 ? 1 : length);
    } else {
      shown.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return shown;
}

std::string shownText(std::string_view text, TextOrigin origin) {
  return origin == TextOrigin::Configuration ? shownCp437Text(text) : shownUtf8Text(text);
}

std::string utf8OfCommandLineText(std::string_view text) {
  return kMessagesInUtf8 ? shownUtf8Text(text) : cp437AsUtf8(text);
}

std::string cutToShow(std::string_view text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    // A byte that is not UTF-8 counts as one, so CP437 text can be cut too. With a limit of 100
    // and a three-byte character at 99, the cut falls at 99.
    const size_t length = std::max<size_t>(utf8Length(text.substr(end)), 1);
    if (end + length > limit) break;
    end += length;
  }
  return std::string(text.substr(0, end)) + "...";
}

std::string cutWhenOverlong(std::string_view text) {
  // 255 bytes stay whole; 256 shrink to at most 103, the dots included.
  return text.size() > kLongestShownText ? cutToShow(text, kShownBytesOfLongText) : std::string(text);
}

std::optional<std::string> cp437FormOfUtf8(std::string_view text) {
  std::string form;
  bool outsideAscii = false;
  while (!text.empty()) {
    const size_t length = utf8Length(text);
    if (length == 0) return std::nullopt;
    const std::string_view character = text.substr(0, length);
    text.remove_prefix(length);
    if (length == 1) {
      form += character;
      continue;
    }
    outsideAscii = true;
    // Starting at 0x80 keeps the screen glyphs of control bytes from matching; C3 A4 stops the
    // search at 0x84.
    unsigned byte = 0x80;
    while (byte <= 0xFF && cp437ToUtf8(static_cast<unsigned char>(byte)) != character) ++byte;
    if (byte > 0xFF) return std::nullopt;
    form.push_back(static_cast<char>(byte));
  }
  // Plain ASCII has the same bytes in both encodings, so it has no separate form to give.
  if (!outsideAscii) return std::nullopt;
  return form;
}

}  // namespace quillory
