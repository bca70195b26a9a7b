/*
 * Answers the account and group questions on POSIX systems in one of two ways, chosen at build
 * time. The static build reads the files afresh for each question and hands their text to the
 * parsers. The other build calls the C library's reentrant lookups through one helper that retries
 * with larger buffers, and walks the whole database where it needs the accounts of a primary
 * group. Either way the results own their strings, since the text or buffer behind them is gone on
 * return.
 */
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "files/user_database.h"

namespace quillory {

#ifdef QUILLORY_STATIC_BUILD
namespace {

std::string textOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string, so the parsers find no entry and no error
  // is reported.
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<Account> systemAccountOf(std::uint32_t user) { return accountIn(textOf("/etc/passwd"), user); }

std::optional<Account> systemAccountNamed(std::string_view name) { return accountNamedIn(textOf("/etc/passwd"), name); }

std::optional<std::string> systemGroupNameOf(std::uint32_t group) { return groupNameIn(textOf("/etc/group"), group); }

std::vector<std::uint32_t> systemAccountsInGroup(std::uint32_t group) {
  return accountsInGroupIn(textOf("/etc/passwd"), textOf("/etc/group"), group);
}

std::vector<std::uint32_t> supplementaryGroupsOf(const Account& account) {
  std::vector<std::uint32_t> groups = {account.group};
  for (const std::uint32_t group : groupsWithMember(textOf("/etc/group"), account.name)) {
    // The primary group is already first, and its member list may name the account as well. With
    // primary group 2000 and lists 20 and 60 the result is 2000, 20, 60.
    if (group != account.group) groups.push_back(group);
  }
  return groups;
}

#else

namespace {

std::optional<Account> accountFrom(const passwd* found) {
  // The library reports a missing entry as success with a null pointer.
  if (!found) return std::nullopt;
  return Account{found->pw_name, static_cast<std::uint32_t>(found->pw_uid), static_cast<std::uint32_t>(found->pw_gid),
                 found->pw_dir ? found->pw_dir : ""};
}

// Calls a *_r lookup of the user database with a buffer that grows while
// the entry does not fit (ERANGE): a large entry (an LDAP group of many
// members) is still found, never taken for no entry.
template <typename Lookup>
bool lookUpGrowing(Lookup lookup) {
  constexpr size_t kFirstBuffer = 16 * 1024;
  constexpr size_t kLargestBuffer = 64 * 1024 * 1024;
  // The sizes run 16 KiB, 64 KiB, 256 KiB and so on to 64 MiB, seven tries at most. The buffer
  // dies with each try, so `lookup` must copy what it wants before it returns.
  for (size_t size = kFirstBuffer; size <= kLargestBuffer; size *= 4) {
    std::vector<char> buffer(size);
    const int error = lookup(buffer);
    if (error != ERANGE) return error == 0;
  }
  return false;
}

}  // namespace

std::optional<Account> systemAccountOf(std::uint32_t user) {
  std::optional<Account> account;
  lookUpGrowing([&](std::vector<char>& buffer) {
    passwd entry;
    passwd* found = nullptr;
    const int error = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
    if (error == 0) account = accountFrom(found);
    return error;
  });
  return account;
}

std::optional<Account> systemAccountNamed(std::string_view name) {
  // The C call needs a terminating NUL, which a string_view does not promise.
  const std::string wanted(name);
  std::optional<Account> account;
  lookUpGrowing([&](std::vector<char>& buffer) {
    passwd entry;
    passwd* found = nullptr;
    const int error = getpwnam_r(wanted.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (error == 0) account = accountFrom(found);
    return error;
  });
  return account;
}

std::optional<std::string> systemGroupNameOf(std::uint32_t group) {
  std::optional<std::string> name;
  lookUpGrowing([&](std::vector<char>& buffer) {
    // The parameter `group` hides the type of that name, hence the `struct`.
    struct group entry;
    struct group* found = nullptr;
    const int error = getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
    if (error == 0 && found) name = std::string(found->gr_name);
    return error;
  });
  return name;
}

std::vector<std::uint32_t> systemAccountsInGroup(std::uint32_t group) {
  std::vector<std::uint32_t> accounts;
  const auto add = [&](std::uint32_t user) {
    if (std::find(accounts.begin(), accounts.end(), user) == accounts.end()) accounts.push_back(user);
  };
  // Those whose primary group it is: the whole database, once.
  setpwent();
  // getpwent keeps its position and its entry in storage shared by the process, so the uid is
  // copied at once and no other walk may run meanwhile.
  while (const passwd* entry = getpwent()) {
    if (entry->pw_gid == group) add(static_cast<std::uint32_t>(entry->pw_uid));
  }
  endpwent();
  std::vector<std::string> members;
  lookUpGrowing([&](std::vector<char>& buffer) {
    struct group entry;
    struct group* found = nullptr;
    const int error = getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
    if (error == 0 && found) {
      // Names are added only on success, so a retry after ERANGE cannot add them twice.
      for (char** member = found->gr_mem; *member; ++member) members.emplace_back(*member);
    }
    return error;
  });
  for (const std::string& member : members) {
    // A listed member without an account is left out.
    if (const std::optional<Account> account = systemAccountNamed(member)) add(account->user);
  }
  return accounts;
}

#endif

std::uint32_t effectiveUser() { return static_cast<std::uint32_t>(geteuid()); }

}  // namespace quillory
