#include "app/board_account.h"

#include <optional>
#include <vector>

#include "app/user_database.h"
#include "base/run_failure.h"
#include "base/shown_text.h"
#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/path_trust.h"

namespace quillory {

// The platform's part, in board_account_posix.cc.
bool runsAsRoot();
// Becomes `user`: its groups, its group, then the user itself, and checks
// that root cannot be had back. Empty on success, else why not.
std::string becomeAccount(std::uint32_t user, std::uint32_t configGroup);

namespace {

std::string whoText(const Changeable& changeable) {
  switch (changeable.by) {
    case ChangedBy::Owner:
      return "uid " + std::to_string(changeable.ownership.user);
    case ChangedBy::Group:
      return "group " + std::to_string(changeable.ownership.group);
    case ChangedBy::Everyone:
    case ChangedBy::NoOne:
      break;
  }
  return "every account";
}

// "/srv/bbs is writable by uid 2001 (drwxrwxr-x bbs:bbs); ...", and the two ways out.
[[noreturn]] void refuseRoot(const Changeable& changeable, const FileContents& config) {
  const FileOwnership& owner = changeable.ownership;
  const std::string account = changeable.by == ChangedBy::Owner ? userName(owner.user) : "ACCOUNT";
  const std::string to = changeable.by == ChangedBy::Owner ? "that account" : "the board's account";
  throw RunFailure(shownUtf8Text(changeable.shown) + " is writable by " + whoText(changeable) + " (" +
                   modeText(owner.mode) + " " + userName(owner.user) + ":" + groupName(owner.group) +
                   "); a run as root works only on a board that no other account can change: give the configuration "
                   "to " + to + " (chown " + account + " " + shownUtf8Text(config.hostPath) +
                   ") or run it as that account");
}

// The directories a walk depended on: from the current directory, that one
// and its ancestors first.
std::vector<WalkedDirectory> directoriesOf(bool fromCurrentDirectory, const std::vector<WalkedDirectory>& walked) {
  std::vector<WalkedDirectory> directories;
  if (fromCurrentDirectory) directories = currentDirectoryAndAncestors();
  directories.insert(directories.end(), walked.begin(), walked.end());
  return directories;
}

void checkDirectories(const std::vector<WalkedDirectory>& directories, const FileContents& config) {
  if (const std::optional<Changeable> changeable = firstChangeable(directories)) refuseRoot(*changeable, config);
}

}  // namespace

bool actAsBoardAccount(const FileContents& config) {
  if (!runsAsRoot()) return false;
  const FileOwnership& owner = config.origin.ownership;
  if (owner.user != 0) {
    const std::string reason = becomeAccount(owner.user, owner.group);
    if (!reason.empty()) {
      throw RunFailure("cannot act as uid " + std::to_string(owner.user) + " (" + userName(owner.user) +
                       "), the owner of the configuration " + shownUtf8Text(config.hostPath) + ": " + reason);
    }
    return false;
  }
  const ChangedBy by = whoCanChangeFile(owner);
  if (by != ChangedBy::NoOne) refuseRoot({config.hostPath, owner, by}, config);
  if (!config.origin.held) checkDirectories(directoriesOf(config.origin.fromCurrentDirectory, config.origin.walked), config);
  return true;
}

void checkBoardPaths(const SiteConfig& site, const FileContents& config) {
  const HostPath users = lookUpDosPath(site.usersPath, driveRootOf(site, site.usersPath));
  const HostPath bulletin = lookUpDosPath(site.bulletinPath, driveRootOf(site, site.bulletinPath));
  // The current directory and its ancestors are checked once a run: with
  // the configuration's walk when that began there.
  const bool ancestorsChecked = config.origin.fromCurrentDirectory && !config.origin.held;
  const bool fromHere = (users.fromCurrentDirectory || bulletin.fromCurrentDirectory) && !ancestorsChecked;
  std::vector<WalkedDirectory> directories = directoriesOf(fromHere, users.walked);
  directories.insert(directories.end(), bulletin.walked.begin(), bulletin.walked.end());
  checkDirectories(directories, config);
}

}  // namespace quillory
