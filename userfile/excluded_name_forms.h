#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The forms an EXCLUDE name may be found in. The user file's names are
// CP437, as a DOS editor saves them, and a name is compared as written; a
// name saved by a UTF-8 editor (nano, Notepad's UTF-8) also leaves out its
// CP437 form, and so, on Windows, does one saved in the system's ANSI code
// page (Notepad's "ANSI" on XP), each character through the CP437 table.
struct ExcludedNameForms {
  std::optional<std::string> cp437;  // the CP437 form, when it differs from the name as written
  std::string shown;                 // the name as the sysop typed it, as a warning shows it
  bool notUtf8 = false;              // bytes above 0x7F that are not UTF-8
};
ExcludedNameForms formsOfExcludedName(std::string_view name);

// What a warning adds for a name that matched no record and is not UTF-8:
// on Windows it was also read in the system's ANSI code page, which works.
#ifdef _WIN32
inline constexpr std::string_view kNotUtf8Hint =
    " (read as UTF-8, as CP437 and in the system's ANSI code page, it matched no record)";
#else
inline constexpr std::string_view kNotUtf8Hint =
    " (not UTF-8: if the file was saved as ANSI or Latin-1, save it as UTF-8; CP437 from a DOS editor is read as "
    "it is)";
#endif

}  // namespace quillory
