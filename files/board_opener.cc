/*
 * Opens the run's files so that root does not lend its rights to an account that controls their
 * paths. While stillRoot() holds, each entry point walks its paths and has the judged steps
 * decided on before anything is opened for reading. Becoming an account for good, at the
 * configuration or at the board's paths, clears that shared flag, and later calls then skip
 * judging. The viewer's input only borrows the account's identity for one read, and its outputs
 * involve no switch.
 */
#include "files/board_opener.h"

#include <optional>
#include <vector>

#include "base/run_failure.h"
#include "base/shown_text.h"
#include "files/account.h"
#include "files/file_failure.h"
#include "files/user_database.h"

namespace quillory {
namespace {

// Whether the run is still root's: asked of the system once, and no longer
// once it has become an account.
bool& stillRoot() {
  static bool root = runsAsRoot();
  return root;
}

WalkRules judgingAsRoot(StepKind last) { return {.judging = true, .last = last, .actingUser = std::nullopt}; }

HostPath walkOf(const BoardPath& path, const WalkRules& rules) {
  return lookUpDosPath(path.dosPath, path.driveRoot, path.origin, rules);
}

// The account, as messages and a command to paste name it.
ActingAccount accountFor(const ActingFor& acting, const std::optional<Account>& entry, bool forGood) {
  // An account without a database entry is named by its number, such as 1005, and keeps the group
  // in `acting`; otherwise the entry's group is used, as becomeAccount() does.
  const std::string name = entry ? shownUtf8Text(entry->name) : std::to_string(acting.user);
  return {acting.user, name, entry ? entry->group : acting.group, acting.because, forGood};
}

// Becomes the account for good, before anything is read or made.
void becomeForGood(const ActingFor& acting) {
  const std::optional<Account> entry = accountOf(acting.user);
  const ActingAccount account = accountFor(acting, entry, /*forGood=*/true);
  const std::string reason = becomeAccount(acting.user, acting.group, entry);
  if (!reason.empty()) {
    throw RunFailure("cannot act as " + account.name + " (uid " + std::to_string(acting.user) + "), " +
                     acting.because + ": " + reason);
  }
  // Cleared only after a complete switch, because it makes the later entry points take their early
  // return without judging.
  stillRoot() = false;
  // A refusal from here on is the account's, not root's: say so.
  noteActingAs(account);
}

std::vector<JudgedStep> stepsOf(const HostPath& a, const HostPath& b) {
  std::vector<JudgedStep> steps = a.judged;
  steps.insert(steps.end(), b.judged.begin(), b.judged.end());
  return steps;
}

// A walk that stopped where it could not judge a step, as its own stage
// would report it.
[[noreturn]] void failUnjudged(const HostPath& walked, const BoardPath& path, std::string_view doing) {
  // Call this only for a walk whose state holds Unusable: std::get throws std::bad_variant_access
  // for another alternative.
  failOnFile(doing, walked.path, path.dosPath, std::get<Unusable>(walked.state).reason, path.origin);
}

}  // namespace

FileContents readConfiguration(std::string_view lookup, std::string_view role, size_t maxBytes, RunAsWords runAs) {
  BoardPath path{std::string(lookup), {}, TextOrigin::CommandLine};
  if (stillRoot()) {
    HostPath walked = walkOf(path, judgingAsRoot(StepKind::Configuration));
    // decideActingFor() is not asked about an unjudged walk, whose steps may be incomplete; a
    // default ActingFor stands in for a decision.
    const ActingFor acting = walked.unjudged ? ActingFor{} : decideActingFor(walked.judged, runAs);
    if (acting.kind == ActingFor::Refused) throw RunFailure(acting.refusal);
    if (acting.kind == ActingFor::Account) {
      walked = HostPath();  // root's descriptors closed, its judgement done
      becomeForGood(acting);
    } else {
      path.pinned = std::move(walked);
    }
  }
  return readWholeFile(std::move(path), role, maxBytes);
}

BoardPaths readyBoardPaths(BoardPath users, BoardPath bulletin, RunAsWords runAs) {
  if (!stillRoot()) return {std::move(users), std::move(bulletin)};
  HostPath usersWalk = walkOf(users, judgingAsRoot(StepKind::Target));
  HostPath bulletinWalk = walkOf(bulletin, judgingAsRoot(StepKind::Target));
  // Both walks are decided together: account 1001 on the user file's way and 1002 on the
  // bulletin's would each be a single account alone, but together they are two and the run is
  // refused.
  const ActingFor acting = decideActingFor(stepsOf(usersWalk, bulletinWalk), runAs);
  if (acting.kind == ActingFor::Refused) throw RunFailure(acting.refusal);
  if (acting.kind == ActingFor::Account) {
    // What the walks could not judge might be another account's.
    if (usersWalk.unjudged) failUnjudged(usersWalk, users, "cannot open the user file");
    // Checked while the walks still exist, since the lines below drop them and the reason they
    // hold.
    if (bulletinWalk.unjudged) failUnjudged(bulletinWalk, bulletin, "cannot write the bulletin");
    usersWalk = HostPath();
    bulletinWalk = HostPath();
    becomeForGood(acting);
    return {std::move(users), std::move(bulletin)};
  }
  // An unjudged walk is pinned here as well, without a failure, which leaves the report to the
  // stage that uses the path.
  users.pinned = std::move(usersWalk);
  bulletin.pinned = std::move(bulletinWalk);
  return {std::move(users), std::move(bulletin)};
}

FileContents readAsItsController(std::string_view path, std::string_view role, size_t maxBytes, RunAsWords runAs) {
  BoardPath input{std::string(path), {}, TextOrigin::CommandLine};
  if (!stillRoot()) return readWholeFile(std::move(input), role, maxBytes);
  HostPath walked = walkOf(input, judgingAsRoot(StepKind::Target));
  const ActingFor acting = walked.unjudged ? ActingFor{} : decideActingFor(walked.judged, runAs);
  if (acting.kind == ActingFor::Refused) {
    failOnFile("cannot open " + std::string(role), walked.path, path, acting.refusal, TextOrigin::CommandLine);
  }
  if (acting.kind == ActingFor::Root) {
    input.pinned = std::move(walked);
    return readWholeFile(std::move(input), role, maxBytes);
  }
  walked = HostPath();
  // Walked again and read as the account, whatever it swapped after root's judgement.
  FileSystemIdentity saved;
  const std::optional<Account> entry = accountOf(acting.user);
  const std::string reason = openFilesAs(acting.user, acting.group, entry, saved);
  if (!reason.empty()) {
    throw RunFailure("cannot read " + std::string(role) + " as " + accountFor(acting, entry, false).name + ", " +
                     acting.because + ": " + reason);
  }
  noteActingAs(accountFor(acting, entry, /*forGood=*/false));
  std::optional<FileContents> contents;
  // Holds a refusal until root's identity is back; letting it leave the try block at once would
  // skip the restoring calls below.
  std::optional<RunFailure> failure;
  try {
    // This walk runs under the account's file system ids, so the system checks each folder against
    // that account's permissions, and the read then uses the walk's result.
    input.pinned = walkOf(input, {.judging = false, .last = StepKind::Target, .actingUser = acting.user});
    contents = readWholeFile(std::move(input), role, maxBytes);
  } catch (const RunFailure& refused) {
    failure = refused;
  }
  noteActingAs(std::nullopt);
  const std::string back = openFilesAsBefore(saved);
  // A failed return outranks the outcome of the read: contents or a held refusal are discarded,
  // because the process no longer has the identity its later work expects.
  if (!back.empty()) throw RunFailure("cannot take root's own rights back after reading " + std::string(role) + ": " + back);
  if (failure) throw *failure;
  return std::move(*contents);
}

BoardPath readyOutput(std::string_view path, std::string_view role, RunAsWords runAs) {
  BoardPath output{std::string(path), {}, TextOrigin::CommandLine};
  if (!stillRoot()) return output;
  output.pinned = walkOf(output, judgingAsRoot(StepKind::Output));
  // An empty refusal accepts the path, and the judged walk stays pinned in the result. A run that
  // is not root's has returned above with no walk pinned.
  const std::string refusal = refusalOfOutput(output.pinned->judged, runAs);
  if (!refusal.empty()) {
    failOnFile("cannot write " + std::string(role), output.pinned->path, path, refusal, TextOrigin::CommandLine);
  }
  return output;
}

}  // namespace quillory
