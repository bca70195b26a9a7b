/*
 * Builds the texts that tell of a failure on a file: the path tried, the reason and, at times, a
 * command to paste. shownPaths() joins the host path with the configured one, fileMessage() adds
 * the action and the reason, and failOnFile() throws the result. The account a root run acts for
 * is state shared by the whole process: noteActingAs() sets it, systemReason() and
 * giveToActingAccount() read it, so it must be noted before the failures that are to mention it.
 */
#include "files/file_failure.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "base/run_failure.h"
#include "base/shown_text.h"
#include "files/dos_form.h"
#include "files/file_io.h"
#include "files/user_database.h"

namespace quillory {

namespace {

// The host path's names that the walk took from `dosPath` as it spells them
// (matched from the end) are shown by `origin`'s rule; one matched ignoring
// case is the folder's own name, and what the walk began from (a drive's
// folder, "/") is the host's.
std::string shownHostPath(std::string_view hostPath, std::string_view dosPath, TextOrigin origin) {
  std::vector<std::string_view> given = dosComponents(withoutTrailingBlanks(withoutDrivePrefix(dosPath)));
  bool matching = true;
  std::string shown;
  size_t end = hostPath.size();
  // Goes from the last name to the first. For "/srv/GEN/top.bbs" reached from "C:\GEN\TOP.BBS",
  // "top.bbs" matches only ignoring case and is shown as the host's, "GEN" matches exactly and
  // follows `origin`, and "srv" finds no given name left.
  while (true) {
    // A leading separator brings `end` to 0, where `end - 1` would wrap around and search the
    // whole path again, without end.
    const size_t separator = end == 0 ? std::string_view::npos : hostPath.find_last_of("/\\", end - 1);
    const size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view name = hostPath.substr(start, end - start);
    // The first mismatch ends the matching for good: names further left are the host's, even if
    // one happens to equal a given name.
    matching = matching && !given.empty() && equalIgnoringAsciiCase(name, given.back());
    const bool asGiven = matching && name == given.back();
    if (matching) given.pop_back();
    shown.insert(0, asGiven ? shownText(name, origin) : shownUtf8Text(name));
    if (separator == std::string_view::npos) break;
    shown.insert(shown.begin(), hostPath[separator]);
    end = separator;
  }
  return shown;
}

}  // namespace

std::string cutWhenTooLong(std::string_view path) {
  const std::string_view trimmed = withoutTrailingBlanks(path);
  const std::vector<std::string_view> components = dosComponents(trimmed);
  // The form is judged without trailing blanks, but the result, whole or cut, is made from `path`
  // as it came.
  if (components.empty() || formProblem(trimmed, components).empty()) return std::string(path);
  return cutToShow(path, kShownBytesOfLongText);
}

std::string shownPaths(std::string_view hostPath, std::string_view dosPath, TextOrigin origin) {
  const std::string cutHost = cutWhenTooLong(hostPath);
  // A cut path has lost its last names, so nothing can be matched from its end and the host's rule
  // shows all of it.
  std::string shown = cutHost == hostPath ? shownHostPath(hostPath, dosPath, origin) : shownUtf8Text(cutHost);
  if (hostPath != dosPath) shown += " (" + shownText(cutWhenTooLong(dosPath), origin) + ")";
  return shown;
}

std::string fileMessage(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                        std::string_view reason, TextOrigin origin) {
  return std::string(doing) + " " + shownPaths(hostPath, dosPath, origin) + ": " + std::string(reason);
}

void failOnFile(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                std::string_view reason, TextOrigin origin, FailureKind kind) {
  throw RunFailure(fileMessage(doing, hostPath, dosPath, reason, origin), kind);
}

std::string kindReason(FileKind kind) {
  switch (kind) {
    case FileKind::Directory:
      return "Is a directory";
    case FileKind::Fifo:
      return "is a FIFO";
    case FileKind::CharacterDevice:
      return "is a character device";
    case FileKind::BlockDevice:
      return "is a block device";
    case FileKind::Socket:
      return "is a socket";
    case FileKind::Regular:
    case FileKind::Other:
      break;
  }
  return "is not a regular file";
}

std::string noEntryReason(std::string_view name, std::string_view directory, TextOrigin origin,
                          std::string_view givenFolder) {
  return "no entry matching \"" + shownText(name, origin) + "\" in " + shownHostPath(directory, givenFolder, origin);
}

namespace {

std::optional<ActingAccount>& actingAs() {
  static std::optional<ActingAccount> account;
  return account;
}

}  // namespace

std::string absoluteHostPath(std::string_view hostPath) {
  if (hostPath.starts_with('/') || hostPath == kStandardStreamName) return std::string(hostPath);
  const std::string here = currentDirectoryPath();
  if (here.empty()) return std::string(hostPath);
  // Avoids a doubled slash at the root: "/" and "a" give "/a", "/srv" and "a" give "/srv/a".
  return (here == "/" ? here : here + "/") + std::string(hostPath);
}

std::string shellWord(std::string_view text) {
  // Empty text is quoted as well: as a bare word it would vanish from the command line.
  if (!text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789/._-+:@%,=") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
  // opens them again: it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string systemReason(int error) {
  std::string reason = std::strerror(error);
  if ((error == EACCES || error == EPERM) && actingAs()) {
    reason += " (the run acts as " + actingAs()->name + ", " + actingAs()->because + ")";
  }
  return reason;
}

void noteActingAs(std::optional<ActingAccount> account) { actingAs() = std::move(account); }

const std::optional<ActingAccount>& actingAccount() { return actingAs(); }

std::string giveToActingAccount(std::string_view hostPath, std::uint32_t owner, std::uint32_t folderOwner) {
  const std::optional<ActingAccount>& account = actingAs();
  // With the account's user 1000, a file of user 0 in a folder of user 1000 gets the offer; in a
  // folder of user 0 it gets none.
  if (!account || !account->offersToGiveFiles || owner == account->user || folderOwner != account->user) return {};
  const std::string path = absoluteHostPath(hostPath);
  const std::string givenTo = account->name + ":" + shownUtf8Text(groupName(account->group));
  return ": give it to " + account->name + " (chown " + shellWord(givenTo) + " " + shellWord(shownUtf8Text(path)) + ")";
}

}  // namespace quillory
