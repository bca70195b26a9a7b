#include "app/board_account.h"

#include <optional>
#include <vector>

#include "base/run_failure.h"
#include "base/shown_text.h"
#include "files/dos_path.h"
#include "files/file_failure.h"
#include "files/path_trust.h"
#include "files/user_database.h"

namespace quillory {

// The platform's part, in board_account_posix.cc.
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

// What a refused link's message offers: the run itself cannot tell where
// the sysop meant to point it.
constexpr std::string_view kLinkWayOut = "point the cron line or unit at the link's target, or copy the file there";

}  // namespace

WalkRules configurationWalkRules(bool root) {
  return {root ? WalkTrust::RootMayPass : WalkTrust::AsUser, kLinkWayOut};
}

bool actAsBoardAccount(const FileContents& config, bool root) {
  if (!root) return false;
  const FileOwnership& owner = config.origin.ownership;
  if (owner.user != 0) {
    const std::string reason = becomeAccount(owner.user, owner.group);
    if (!reason.empty()) {
      throw RunFailure("cannot act as uid " + std::to_string(owner.user) + " (" + userName(owner.user) +
                       "), the owner of the configuration " + shownUtf8Text(config.hostPath) + ": " + reason);
    }
    // A refusal from here on is the account's, not root's: say so.
    noteActingAs(shownUtf8Text(userName(owner.user)) + ", the owner of the configuration");
    return false;
  }
  const ChangedBy by = whoCanChange(owner);
  if (by != ChangedBy::NoOne) refuseRoot({config.hostPath, owner, by}, config);
  if (config.origin.changeable) refuseRoot(*config.origin.changeable, config);
  return true;
}

BoardWalks walkBoardAsRoot(const SiteConfig& site, const FileContents& config) {
  const WalkRules rules{WalkTrust::RootOnly, kLinkWayOut};
  BoardWalks walks;
  walks.users = lookUpDosPath(site.usersPath, driveRootOf(site, site.usersPath), TextOrigin::Configuration, rules);
  if (walks.users->untrusted) refuseRoot(*walks.users->changeable, config);
  walks.bulletin =
      lookUpDosPath(site.bulletinPath, driveRootOf(site, site.bulletinPath), TextOrigin::Configuration, rules);
  if (walks.bulletin->untrusted) refuseRoot(*walks.bulletin->changeable, config);
  return walks;
}

}  // namespace quillory
