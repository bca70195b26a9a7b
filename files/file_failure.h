#pragma once

#include <string>
#include <string_view>

#include "base/shown_text.h"
#include "files/file_io.h"

namespace quillory {

// "/BBS/MWORK/USERS.DAT (C:\BBS\MWORK\USERS.DAT)": the host path tried and,
// when it differs, the path as configured (or as given on the command line),
// as standard error shows them. Each part of the host path is shown by its
// own text's rule: the names the walk took from `dosPath` as it spells them
// by `origin`'s, the host's own (a drive's folder, names read from a folder)
// by the host's.
std::string shownPaths(std::string_view hostPath, std::string_view dosPath,
                       TextOrigin origin = TextOrigin::Configuration);

// A path refused for its length, anywhere a message shows it: its first 100
// bytes (never half a UTF-8 character) and "...". Any other path is itself.
std::string cutWhenTooLong(std::string_view path);

// "<doing> <paths>: <reason>", as a failure or a warning says it.
std::string fileMessage(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                        std::string_view reason, TextOrigin origin = TextOrigin::Configuration);

// What a file of `kind` is, for a reason: "Is a directory", "is a FIFO".
std::string kindReason(FileKind kind);

// Throws the run's failure: "<doing> <paths>: <reason>", for example
// "cannot open the user file /BBS/MWORK/USERS.DAT (...): Permission denied".
[[noreturn]] void failOnFile(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                             std::string_view reason, TextOrigin origin = TextOrigin::Configuration);

// The system's message for an errno value ("No such file or directory").
// After a root run has become the board's account, a refusal (EACCES,
// EPERM) adds who the run acts as: the sysop may expect root's rights.
std::string systemReason(int error);
// Says, from now on, who the run acts as: "bbs, the owner of the configuration".
void noteActingAs(std::string who);

}  // namespace quillory
