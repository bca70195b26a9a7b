/*
 * Switches a root process on Linux to another account, for good through setuid() or for file
 * access alone through the supplementary groups and file system ids. The temporary switch saves
 * the old identity in the caller's FileSystemIdentity, which the way back needs. Both switches get
 * their groups from the same helpers, and an empty string returned means success.
 */
#include "files/account.h"

#include <grp.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "files/file_failure.h"

namespace quillory {
namespace {

// The groups the user database gives an account, its primary group first.
std::vector<gid_t> groupsOf(const Account& account) {
#ifdef QUILLORY_STATIC_BUILD
  const std::vector<std::uint32_t> numbers = supplementaryGroupsOf(account);
  return std::vector<gid_t>(numbers.begin(), numbers.end());
#else
  int count = 32;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // A failed call leaves the needed number in count: with 40 groups, 32 is too small, the vector
  // grows to 80, and the second call fits and sets count to 40.
  while (getgrouplist(account.name.c_str(), account.group, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count) * 2);
    count = static_cast<int>(groups.size());
  }
  groups.resize(static_cast<size_t>(count));
  return groups;
#endif
}

// The account's groups and primary group; one without an entry has `group` alone.
std::vector<gid_t> groupsFor(const std::optional<Account>& account, std::uint32_t& group) {
  if (!account) return {static_cast<gid_t>(group)};
  // Written back through the reference, so the callers' later gid calls use the entry's primary
  // group, not the one they were passed.
  group = account->group;
  return groupsOf(*account);
}

}  // namespace

std::string becomeAccount(std::uint32_t user, std::uint32_t group, const std::optional<Account>& account) {
  const std::vector<gid_t> groups = groupsFor(account, group);
  if (setgroups(groups.size(), groups.data()) != 0) return "setgroups: " + systemReason(errno);
  // Groups and gid go before setuid(), which takes away the right to change them. A failure does
  // not undo the earlier steps, so the caller must not carry on.
  if (setgid(group) != 0) return "setgid: " + systemReason(errno);
  if (setuid(user) != 0) return "setuid: " + systemReason(errno);
  if (setuid(0) == 0) return "root's rights could be taken back";
  return {};
}

std::string openFilesAs(std::uint32_t user, std::uint32_t group, const std::optional<Account>& account,
                        FileSystemIdentity& saved) {
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> own(static_cast<size_t>(count < 0 ? 0 : count));
  if (count < 0 || getgroups(count, own.data()) < 0) return "getgroups: " + systemReason(errno);
  saved.groups.assign(own.begin(), own.end());
  // setfsuid() and setfsgid() say only what the identity was: asking with an
  // id that no account has gives it without a change.
  saved.user = static_cast<std::uint32_t>(setfsuid(static_cast<uid_t>(-1)));
  saved.group = static_cast<std::uint32_t>(setfsgid(static_cast<gid_t>(-1)));
  const std::vector<gid_t> groups = groupsFor(account, group);
  if (setgroups(groups.size(), groups.data()) != 0) return "setgroups: " + systemReason(errno);
  setfsgid(group);
  setfsuid(user);
  // Neither call above reports failure, so both ids are read back and compared; group is by now
  // the entry's primary group where there is an entry.
  if (static_cast<std::uint32_t>(setfsgid(static_cast<gid_t>(-1))) != group ||
      static_cast<std::uint32_t>(setfsuid(static_cast<uid_t>(-1))) != user) {
    openFilesAsBefore(saved);
    return "setfsuid: the identity did not change";
  }
  return {};
}

std::string openFilesAsBefore(const FileSystemIdentity& saved) {
  setfsuid(saved.user);
  setfsgid(saved.group);
  const std::vector<gid_t> groups(saved.groups.begin(), saved.groups.end());
  if (setgroups(groups.size(), groups.data()) != 0) return "setgroups: " + systemReason(errno);
  if (static_cast<std::uint32_t>(setfsuid(static_cast<uid_t>(-1))) != saved.user) {
    return "setfsuid: the identity did not change back";
  }
  return {};
}

}  // namespace quillory
