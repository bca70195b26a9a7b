/*
 * Rewrites in place the drive roots that begin with "~", leaving the others alone. withHome hands
 * trouble back as text, which becomes a RunFailure naming the configuration's line. A bare "~"
 * follows the effective uid, so a root run must switch accounts first.
 */
#include "app/home_directory.h"

#include <optional>
#include <string>

#include "files/user_database.h"
#include "base/run_failure.h"
#include "base/shown_text.h"

namespace quillory {
namespace {

// The host path with its leading "~" or "~name" replaced by that home, or
// why it cannot be.
std::string withHome(const std::string& path, std::string& problem) {
  // For "~bob/dos" the slash is at 4 and the name is "bob"; "~" alone has no slash and an empty
  // name.
  const size_t slash = path.find('/');
  const std::string name = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  const std::optional<Account> account = name.empty() ? accountOf(effectiveUser()) : accountNamed(name);
  if (!account) {
    problem = name.empty() ? "the user database has no account for uid " + std::to_string(effectiveUser()) +
                                 ", which the run acts as"
                           : "the user database has no account " + shownUtf8Text(name);
    return {};
  }
  // An empty home would turn "~/dos" into "/dos", a folder at the file system's root.
  if (account->home.empty()) {
    problem = "the user database gives " + shownUtf8Text(account->name) + " no home directory";
    return {};
  }
  return account->home + (slash == std::string::npos ? "" : path.substr(slash));
}

}  // namespace

void useHomeDirectories(SiteConfig& site) {
  for (size_t drive = 0; drive < site.drives.size(); ++drive) {
    std::string& root = site.drives[drive];
    if (!root.starts_with('~')) continue;
    std::string problem;
    std::string expanded = withHome(root, problem);
    if (!problem.empty()) {
      throw RunFailure("line " + std::to_string(site.driveLines[drive]) + " of the configuration maps " +
                       static_cast<char>('A' + drive) + ": to " + shownUtf8Text(root) + ", but " + problem);
    }
    root = std::move(expanded);
  }
}

}  // namespace quillory
