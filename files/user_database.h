#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// This machine's accounts and groups by number (POSIX systems; Windows
// has none of them), for a root run that acts for the board's account and
// for messages that name owners. A dynamically linked build asks the C library (so LDAP and the
// like are seen); a static one cannot load the library's modules, and
// reads /etc/passwd and /etc/group itself.
struct Account {
  std::string name;
  std::uint32_t user = 0;
  std::uint32_t group = 0;  // the primary group
  std::string home;         // the home directory, as the database gives it
};

std::optional<Account> accountOf(std::uint32_t user);
std::optional<Account> accountNamed(std::string_view name);
// The account this process acts as (after a root run has switched).
std::uint32_t effectiveUser();
// "bbs", or the number for a user or group without a name.
std::string userName(std::uint32_t user);
std::string groupName(std::uint32_t group);

// The lines of /etc/passwd and /etc/group as a static build reads them.
std::optional<Account> accountIn(std::string_view passwd, std::uint32_t user);
std::optional<Account> accountNamedIn(std::string_view passwd, std::string_view name);
std::optional<std::string> groupNameIn(std::string_view groups, std::uint32_t group);
// The groups whose member lists name `name`.
std::vector<std::uint32_t> groupsWithMember(std::string_view groups, std::string_view name);
// The accounts the database puts in `group`: those whose primary group it
// is and those its member list names, each once, in the order of the
// passwd lines.
std::vector<std::uint32_t> accountsInGroupIn(std::string_view passwd, std::string_view groups, std::uint32_t group);

// The same from this machine's user database (nothing on Windows).
std::vector<std::uint32_t> accountsInGroup(std::uint32_t group);

// The platform's part: the library's answers, or the files' text.
std::optional<Account> systemAccountOf(std::uint32_t user);
std::optional<Account> systemAccountNamed(std::string_view name);
std::optional<std::string> systemGroupNameOf(std::uint32_t group);
std::vector<std::uint32_t> systemAccountsInGroup(std::uint32_t group);
#ifdef QUILLORY_STATIC_BUILD
// The groups of an account, its primary group first, from /etc/group (a
// dynamic build has initgroups() for this).
std::vector<std::uint32_t> supplementaryGroupsOf(const Account& account);
#endif

}  // namespace quillory
