#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/user_database.h"

namespace quillory {

// The system calls by which a run as root acts for an account (POSIX; on
// Windows a run is the account that started it, and these are never called).

// Becomes `user` for good, as logrotate's su and cron do: its groups from
// the user database (`account`, its entry; just `group` for an account
// without one), its primary group, then the user itself, and checks that
// root's rights cannot be had back. Empty on success, else why not.
std::string becomeAccount(std::uint32_t user, std::uint32_t group, const std::optional<Account>& account);

// Opens files as `user` would until the identity is given back: its
// groups, and its group and user as the file system's own identity
// (setfsgid, setfsuid); the process stays root for everything else.
struct FileSystemIdentity {
  std::vector<std::uint32_t> groups;  // the process's own, to give back
  std::uint32_t user = 0;
  std::uint32_t group = 0;
};
// Empty on success, with what to give back in `saved`; else why not.
std::string openFilesAs(std::uint32_t user, std::uint32_t group, const std::optional<Account>& account,
                        FileSystemIdentity& saved);
// Root's own again; empty on success, else why not.
std::string openFilesAsBefore(const FileSystemIdentity& saved);

}  // namespace quillory
