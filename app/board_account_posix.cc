/*
 * Gives up root for good: the group calls need root's rights, so they come before setuid takes
 * those away, and the first failure ends the sequence.
 */
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "files/user_database.h"
#include "files/file_failure.h"

namespace quillory {

std::string becomeAccount(std::uint32_t user, std::uint32_t configGroup) {
  const std::optional<Account> account = accountOf(user);
  // Without an entry, as for uid 2001, the configuration's group also becomes the sole
  // supplementary group, replacing root's.
  const gid_t group = account ? account->group : configGroup;
  if (account) {
#ifdef QUILLORY_STATIC_BUILD
    const std::vector<std::uint32_t> numbers = supplementaryGroupsOf(*account);
    const std::vector<gid_t> groups(numbers.begin(), numbers.end());
    if (setgroups(groups.size(), groups.data()) != 0) return "setgroups: " + systemReason(errno);
#else
    if (initgroups(account->name.c_str(), group) != 0) return "initgroups: " + systemReason(errno);
#endif
  } else if (setgroups(1, &group) != 0) {
    return "setgroups: " + systemReason(errno);
  }
  if (setgid(group) != 0) return "setgid: " + systemReason(errno);
  if (setuid(user) != 0) return "setuid: " + systemReason(errno);
  // Root's setuid also replaced the saved uid, so this must fail.
  if (setuid(0) == 0) return "root's rights could be taken back";
  return {};
}

}  // namespace quillory
