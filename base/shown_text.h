#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// How text that came from outside is shown in a message (a console line,
// standard error), so that none of its bytes reaches a terminal as a command.
// There are two kinds, each with one rendering in both programs.

// Text of the configuration's lines, CP437: on Linux each byte as the
// character it is, in UTF-8; on Windows, whose console shows CP437, the byte
// itself. Control bytes (below 0x20, and 0x7F) as "?" on both.
std::string shownCp437Text(std::string_view text);
// Text of the command line and of the system (options, host paths, names
// read from a folder or the user database): on Linux valid UTF-8 is kept and
// every other byte, and every control character (C1 included), is "?"; on
// Windows, where such text is CP437 here, as shownCp437Text.
std::string shownUtf8Text(std::string_view text);

// Command-line text in UTF-8 for a page (a web page's title): on Linux by
// the rule of shownUtf8Text, on Windows (CP437 here) each byte as the
// character it is; control characters as "?" on both.
std::string utf8OfCommandLineText(std::string_view text);

// Where a path or name given to the program came from: the configuration's
// lines or the command line. It says which of the two rules shows it.
enum class TextOrigin { Configuration, CommandLine };
std::string shownText(std::string_view text, TextOrigin origin);

// The first `limit` bytes of `text` that end on a whole UTF-8 character,
// then "...": how a path refused for its length is shown.
std::string cutToShow(std::string_view text, size_t limit);
// A line or a name longer than any real one (255 bytes), as a message shows
// it: cut as a long path is, so that a huge line is not echoed whole.
inline constexpr size_t kLongestShownText = 255;
inline constexpr size_t kShownBytesOfLongText = 100;
std::string cutWhenOverlong(std::string_view text);

// The length of the UTF-8 character at the front of `text`, or 0 when it is
// not one (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a cut-off sequence).
size_t utf8Length(std::string_view text);

// The CP437 bytes of a name typed in a UTF-8 editor: given when `text` is
// valid UTF-8, holds a character outside ASCII, and every character is one
// that CP437 has (as the bytes 0x80 to 0xFF show them); else nothing.
std::optional<std::string> cp437FormOfUtf8(std::string_view text);

}  // namespace quillory
