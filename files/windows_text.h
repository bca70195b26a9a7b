#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Windows only: paths and messages between the board's CP437 bytes and the
// UTF-16 of the wide-character calls.
std::wstring wideFromCp437(std::string_view bytes);
std::string cp437FromWide(std::wstring_view text);

// The program's arguments as the wide-character command line gives them, in
// CP437, the first one the program's name.
std::vector<std::string> commandLineArguments();

// The system's own message for a Windows error code, in CP437, without its
// final full stop and line end.
std::string windowsReason(unsigned long error);

}  // namespace quillory
