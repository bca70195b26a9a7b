#pragma once

#include <string>
#include <string_view>

#include "files/file_io.h"

namespace quillory {

// "/BBS/MWORK/USERS.DAT (C:\BBS\MWORK\USERS.DAT)": the host path tried and,
// when it differs, the path as configured, as standard error shows them.
std::string shownPaths(std::string_view hostPath, std::string_view dosPath);

// A path refused for its length, anywhere a message shows it: its first 100
// bytes (never half a UTF-8 character) and "...". Any other path is itself.
std::string cutWhenTooLong(std::string_view path);

// "<doing> <paths>: <reason>", as a failure or a warning says it.
std::string fileMessage(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                        std::string_view reason);

// What a file of `kind` is, for a reason: "Is a directory", "is a FIFO".
std::string kindReason(FileKind kind);

// Throws the run's failure: "<doing> <paths>: <reason>", for example
// "cannot open the user file /BBS/MWORK/USERS.DAT (...): Permission denied".
[[noreturn]] void failOnFile(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                             std::string_view reason);

// The system's message for an errno value ("No such file or directory").
std::string systemReason(int error);

}  // namespace quillory
