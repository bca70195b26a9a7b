#include "files/user_database.h"

namespace quillory {

// Windows has no user database of this kind: the Task Scheduler runs the
// job as the account the sysop chooses, and nothing names owners.
std::optional<Account> systemAccountOf(std::uint32_t) { return std::nullopt; }
std::optional<Account> systemAccountNamed(std::string_view) { return std::nullopt; }
std::optional<std::string> systemGroupNameOf(std::uint32_t) { return std::nullopt; }
std::vector<std::uint32_t> systemAccountsInGroup(std::uint32_t) { return {}; }
std::uint32_t effectiveUser() { return 0; }

}  // namespace quillory
