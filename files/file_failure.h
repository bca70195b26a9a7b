#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_failure.h"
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
                             std::string_view reason, TextOrigin origin = TextOrigin::Configuration,
                             FailureKind kind = FailureKind::Other);

// The system's message for an errno value ("No such file or directory").
// After a root run has become the board's account, a refusal (EACCES,
// EPERM) adds who the run acts as: the sysop may expect root's rights.
std::string systemReason(int error);

// A host path as absolute, from the current directory where it is relative
// and the system names that (POSIX); else as it is.
std::string absoluteHostPath(std::string_view hostPath);

// A word of a shell's command line, for a command a message offers to
// paste: as it is when plain, else in single quotes.
std::string shellWord(std::string_view text);

// The account a root run acts for, and why: "who can change /srv/bbs".
struct ActingAccount {
  std::uint32_t user = 0;
  std::string name;         // as messages and commands show it
  std::uint32_t group = 0;  // its primary group, which a command gives it
  std::string because;
  // The board's files are the account's to be given (a run of quillory);
  // a viewer reading as it only says whose rights it read with.
  bool offersToGiveFiles = false;
};
// Says, from now on, who the run acts as (nobody when not given).
void noteActingAs(std::optional<ActingAccount> account);
// Who the run acts as, when a root run became an account.
const std::optional<ActingAccount>& actingAccount();
// For a refusal met while the run acts for an account, at a file of another
// owner's in a folder of the account's own (last night's bulletin of root's,
// after an upgrade): how to give it to that account (": give it to bbs
// (chown bbs:bbs /srv/bbs/GEN/TOP15.BBS)"); empty when the run acts for
// none, the account owns the file already, or the folder is not the
// account's (where the file is no board's of its own).
std::string giveToActingAccount(std::string_view hostPath, std::uint32_t owner, std::uint32_t folderOwner);

}  // namespace quillory
