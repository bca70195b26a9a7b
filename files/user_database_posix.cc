#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "files/user_database.h"

namespace quillory {

#ifdef QUILLORY_STATIC_BUILD
namespace {

std::string textOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<Account> systemAccountOf(std::uint32_t user) { return accountIn(textOf("/etc/passwd"), user); }

std::optional<Account> systemAccountNamed(std::string_view name) { return accountNamedIn(textOf("/etc/passwd"), name); }

std::optional<std::string> systemGroupNameOf(std::uint32_t group) { return groupNameIn(textOf("/etc/group"), group); }

std::vector<std::uint32_t> supplementaryGroupsOf(const Account& account) {
  std::vector<std::uint32_t> groups = {account.group};
  for (const std::uint32_t group : groupsWithMember(textOf("/etc/group"), account.name)) {
    if (group != account.group) groups.push_back(group);
  }
  return groups;
}

#else

namespace {

std::optional<Account> accountFrom(const passwd* found) {
  if (!found) return std::nullopt;
  return Account{found->pw_name, static_cast<std::uint32_t>(found->pw_uid), static_cast<std::uint32_t>(found->pw_gid),
                 found->pw_dir ? found->pw_dir : ""};
}

}  // namespace

std::optional<Account> systemAccountOf(std::uint32_t user) {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0) return std::nullopt;
  return accountFrom(found);
}

std::optional<Account> systemAccountNamed(std::string_view name) {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwnam_r(std::string(name).c_str(), &entry, buffer.data(), buffer.size(), &found) != 0) return std::nullopt;
  return accountFrom(found);
}

std::optional<std::string> systemGroupNameOf(std::uint32_t group) {
  std::vector<char> buffer(65536);
  struct group entry;
  struct group* found = nullptr;
  if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  return std::string(found->gr_name);
}

#endif

std::uint32_t effectiveUser() { return static_cast<std::uint32_t>(geteuid()); }

}  // namespace quillory
