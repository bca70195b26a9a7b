#include "files/account.h"

namespace quillory {

// Windows has no setuid: the Task Scheduler runs the job as the account
// the sysop chooses, and no run is root's.
std::string becomeAccount(std::uint32_t, std::uint32_t, const std::optional<Account>&) { return "not on Windows"; }
std::string openFilesAs(std::uint32_t, std::uint32_t, const std::optional<Account>&, FileSystemIdentity&) { return "not on Windows"; }
std::string openFilesAsBefore(const FileSystemIdentity&) { return {}; }

}  // namespace quillory
