/*
 * Judges, for a run as root, which other accounts could change the folders, links and files on its
 * paths, and words the refusals. judgeStep turns what was seen of one step into a JudgedStep, or
 * into nothing when there is no concern. The caller collects these steps: decideActingFor derives
 * from them the single account to act for or a refusal, and refusalOfOutput looks only for reasons
 * not to write. Both rely on judgeStep having set the concern, the accounts and the `everyone`
 * flag together. Group members are looked up through a cache that lasts as long as the process.
 */
#include "files/path_trust.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "base/shown_text.h"
#include "files/file_failure.h"
#include "files/user_database.h"

namespace quillory {
namespace {

// The bits of st_mode that matter here, as every POSIX system numbers them.
constexpr std::uint32_t kKindMask = 0170000;
constexpr std::uint32_t kDirectory = 0040000;
constexpr std::uint32_t kRegular = 0100000;
constexpr std::uint32_t kFifo = 0010000;
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kGroupWrite = 020;
constexpr std::uint32_t kOthersWrite = 02;
constexpr std::uint32_t kRootId = 0;

// The whole kind field is compared, because kinds share bits: a block device, 0060000, also has
// the directory's bit 0040000 set.
bool isDirectory(std::uint32_t mode) { return (mode & kKindMask) == kDirectory; }
bool isRegular(std::uint32_t mode) { return (mode & kKindMask) == kRegular; }

char kindLetter(std::uint32_t mode) {
  switch (mode & kKindMask) {
    case 0040000:
      return 'd';
    case 0120000:
      return 'l';
    case 0010000:
      return 'p';
    case 0020000:
      return 'c';
    case 0060000:
      return 'b';
    case 0140000:
      return 's';
    default:
      return '-';
  }
}

// "rwx" for one class, with the special bit `special` shown in the x place as `set` (or its capital without x).
void appendClass(std::string& text, std::uint32_t bits, bool special, char set) {
  // `bits` is one octal digit of the mode: 6 gives "rw-". With the special bit and `set` as 's', 7
  // gives "rws" and 6 gives "rwS".
  text.push_back(bits & 4 ? 'r' : '-');
  text.push_back(bits & 2 ? 'w' : '-');
  const bool execute = bits & 1;
  if (special) {
    text.push_back(execute ? set : static_cast<char>(set - 'a' + 'A'));
  } else {
    text.push_back(execute ? 'x' : '-');
  }
}

// The accounts the user database puts in a group, asked once a run.
const std::vector<std::uint32_t>& membersOf(std::uint32_t group) {
  // A std::map leaves its entries where they are when others are added, so the references returned
  // stay valid. An empty group is remembered as well. There is no lock around the map.
  static std::map<std::uint32_t, std::vector<std::uint32_t>> known;
  const auto found = known.find(group);
  if (found != known.end()) return found->second;
  return known.emplace(group, accountsInGroup(group)).first->second;
}

// Keeps the order of arrival, so the owner put in first stays at the front, where the messages and
// decideActingFor look for it.
void addOnce(std::vector<std::uint32_t>& accounts, std::uint32_t user) {
  if (std::find(accounts.begin(), accounts.end(), user) == accounts.end()) accounts.push_back(user);
}

// The folder or configuration's own rights: its owner, and whoever its
// group, its access list or its mode lets write it with that owner.
std::optional<JudgedStep> judgeRights(JudgedStep step) {
  const FileOwnership& own = step.seen.ownership;
  if (isOpenStickyFolder(own)) return std::nullopt;  // its entries are judged as they are taken
  step.everyone = (own.mode & kOthersWrite) != 0;
  step.aGroupWrites = (own.mode & kGroupWrite) != 0;
  // Root's own entry is no concern unless the group or others may write it. If they may, no
  // account is listed: Shared alone is enough for decideActingFor to refuse.
  if (own.user == kRootId) {
    if (!step.everyone && !step.aGroupWrites) return std::nullopt;
    step.concern = Concern::Shared;
    return step;
  }
  step.concern = Concern::Owned;
  step.accounts = {own.user};
  // The members matter only when the group bit alone lets others in. With an access list that bit
  // shows the list's mask, so when it is clear no named user or group can write either. With
  // `everyone` set, the step is refused whoever the members are.
  if (!step.aGroupWrites || step.everyone) return step;
  const std::optional<std::vector<std::uint32_t>> writers =
      step.seen.accessList.empty() ? std::optional(membersOf(own.group)) : accessListWriters(step.seen.accessList, own);
  // An access list that cannot be understood counts as open to all, so doubt ends in a refusal.
  if (!writers) {
    step.everyone = true;
    return step;
  }
  for (const std::uint32_t user : *writers) addOnce(step.accounts, user);
  return step;
}

// A name for messages and for a command a sysop may paste.
std::string accountName(std::uint32_t user) { return shownUtf8Text(userName(user)); }
// "(drwxrwxr-x+ root:admins)", as ls shows a step with an access list.
std::string ownershipText(const StepSeen& seen) {
  // Appended a part at a time: GCC 12 warns falsely (-Wrestrict) on one expression.
  std::string text(1, '(');
  text += modeText(seen.ownership.mode);
  if (!seen.accessList.empty()) text.push_back('+');
  text.push_back(' ');
  text += accountName(seen.ownership.user);
  text.push_back(':');
  text += shownUtf8Text(groupName(seen.ownership.group));
  text.push_back(')');
  return text;
}

// "sysop", "sysop and door", "sysop, door, ann and 4 more".
std::string namesOf(std::span<const std::uint32_t> users) {
  constexpr size_t kNamed = 3;
  std::string text;
  // Four names are written out, since "and 1 more" would save nothing: 4 users give four names, 5
  // give three and "and 2 more".
  const size_t named = users.size() > kNamed + 1 ? kNamed : users.size();
  for (size_t i = 0; i < named; ++i) {
    // The word "and" joins the last name only if none are left out; otherwise it is kept for the
    // count after the loop.
    if (i > 0) text += i + 1 == named && named == users.size() ? " and " : ", ";
    text += accountName(users[i]);
  }
  if (named < users.size()) text += " and " + std::to_string(users.size() - named) + " more";
  return text;
}

// ", in /srv/bbs, a folder that bbs can change": where a step lies.
std::string inFolderOfOthers(const StepSeen& seen) {
  const std::string who = seen.folderOpen ? "other accounts" : namesOf(seen.folderAccounts);
  // The comma sets the folder apart from an owner named before it: "is a link owned by ann, in
  // /srv/bbs", but "is a link in /srv/bbs" for root's link.
  return (seen.ownership.user != kRootId ? ", in " : " in ") + shownUtf8Text(seen.folder) + ", a folder that " + who +
         " can change";
}

// What makes a step another account's, as a refusal says it.
std::string factOf(const JudgedStep& step) {
  const StepSeen& seen = step.seen;
  const std::string shown = shownUtf8Text(seen.shown);
  switch (step.concern) {
    case Concern::Link: {
      std::string fact = shown + " is a link";
      if (seen.ownership.user != kRootId) fact += " owned by " + accountName(seen.ownership.user);
      if (seen.folderOpen || !seen.folderAccounts.empty()) fact += inFolderOfOthers(seen);
      return fact;
    }
    case Concern::LinkedInFolder:
      return shown + " has " + std::to_string(seen.hardLinks) + " hard links" + inFolderOfOthers(seen);
    case Concern::PlantedInSticky:
      return shown + " belongs to " + accountName(seen.ownership.user) + ", in " + shownUtf8Text(seen.folder) +
             ", a sticky folder that other accounts can add to";
    case Concern::LinkedInSticky:
      return shown + " has " + std::to_string(seen.hardLinks) + " hard links, in " + shownUtf8Text(seen.folder) +
             ", a sticky folder that other accounts can add to";
    case Concern::Shared:
    case Concern::Owned:
      break;
  }
  std::string who;
  // Tested before the concern, because an owned step can have `everyone` set too, and then a list
  // of names would say too little.
  if (step.everyone) {
    who = "every account";
  } else if (step.concern == Concern::Shared) {
    who = seen.accessList.empty() ? "the group " + shownUtf8Text(groupName(seen.ownership.group))
                                  : "the entries of its access list";
  } else {
    // For an owned step judgeRights has put the owner first; whoever follows came in through the
    // group or the access list. A result reads "/srv/bbs can be changed by sysop and, through its
    // group bbs, by door (drwxrwxr-x sysop:bbs)".
    who = accountName(step.accounts.front());
    if (step.accounts.size() > 1) {
      who += " and, through its " + std::string(seen.accessList.empty() ? "group " +
                                                 shownUtf8Text(groupName(seen.ownership.group))
                                                                      : "access list") +
             ", by " + namesOf(std::span(step.accounts).subspan(1));
    }
  }
  return shown + " can be changed by " + who + " " + ownershipText(seen);
}

constexpr std::string_view kOneAccount =
    "; a run as root acts only for the one account that can change what it reads and writes: ";

// "chmod g-w /srv/bbs": taking away the write that lets others in.
std::string takeTheWriteAway(const JudgedStep& step) {
  // Gives "g", "o" or "go". It is not empty for the steps that reach it: a Shared step has one of
  // the two flags, and an Owned step is refused for `everyone` or for a second account, which
  // takes the group's write.
  const std::string classes = std::string(step.aGroupWrites ? "g" : "") + (step.everyone ? "o" : "");
  return "take the write away (chmod " + classes + "-w " + shellWord(shownUtf8Text(step.seen.shown)) + ")";
}

// A link cannot tell where the sysop meant to point it.
constexpr std::string_view kLinkWayOut = "point the command at the link's target, or copy the file there";

std::string runItAs(RunAsWords runAs, std::uint32_t user) {
  return "run it as " + accountName(user) + " (" + runAs(accountName(user)) + ")";
}

// A folder, link or configuration that no one account alone can change.
std::string refuseShared(const JudgedStep& step, RunAsWords runAs) {
  switch (step.concern) {
    case Concern::PlantedInSticky:
      return factOf(step) + "; a run as root takes from such a folder only root's own entries, and any account "
             "could have put this one there: keep the board's files in a folder that only their account can change";
    case Concern::LinkedInSticky:
      return factOf(step) + "; a run as root reads from such a folder no file with another name elsewhere, which "
             "any account could have linked there: copy it to a file of its own";
    // Has to return here: a Shared step lists no accounts, and the text after the switch takes the
    // first of them.
    case Concern::Shared:
      return factOf(step) + std::string(kOneAccount) + takeTheWriteAway(step);
    case Concern::Link:
    case Concern::LinkedInFolder:
      return factOf(step) + std::string(kOneAccount) + std::string(kLinkWayOut);
    case Concern::Owned:
      break;
  }
  return factOf(step) + std::string(kOneAccount) + runItAs(runAs, step.accounts.front()) + " or " +
         takeTheWriteAway(step);
}

// Two steps of two accounts: which of them the board belongs to is the
// sysop's to say.
std::string refuseTwo(const JudgedStep& first, const JudgedStep& second, RunAsWords runAs) {
  // Both steps have exactly one account by now, as decideActingFor has refused the others before
  // it compares two.
  const std::string account = accountName(first.accounts.front());
  return factOf(first) + ", and " + factOf(second) + std::string(kOneAccount) +
         "run it as the one of them that the board belongs to (for " + account + ": " + runAs(account) + ")";
}

std::string becauseOf(const JudgedStep& step, std::uint32_t user) {
  if (step.seen.kind == StepKind::Configuration && step.seen.ownership.user == user) {
    return "the owner of the configuration";
  }
  if (step.concern == Concern::Link) return "who owns the link " + shownUtf8Text(step.seen.shown);
  return "who can change " + shownUtf8Text(step.seen.shown);
}

// The bytes go through unsigned char so that one above 0x7F is not extended with its sign: 02 01
// gives 0x0102. The caller makes sure that `at` + 1 is within the text.
std::uint16_t littleEndian16(std::string_view bytes, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}
// The upper half is widened before the shift, since a 16-bit value would be promoted to int and
// could overflow it.
std::uint32_t littleEndian32(std::string_view bytes, size_t at) {
  return static_cast<std::uint32_t>(littleEndian16(bytes, at)) |
         static_cast<std::uint32_t>(littleEndian16(bytes, at + 2)) << 16;
}

}  // namespace

// A folder such as /tmp with mode 1777 fits. The sticky bit keeps accounts from renaming or
// removing each other's entries, but not the folder's owner, so a folder owned by anyone but root
// is left to judgeRights.
bool isOpenStickyFolder(const FileOwnership& folder) {
  return isDirectory(folder.mode) && folder.user == kRootId && (folder.mode & kSticky) &&
         (folder.mode & (kGroupWrite | kOthersWrite));
}

std::optional<JudgedStep> judgeStep(const StepSeen& seen) {
  const FileOwnership& own = seen.ownership;
  JudgedStep step;
  step.seen = seen;
  // Comes before the switch, so it holds for every kind of step, the target and the output
  // included.
  if (seen.inOpenSticky) {
    // Another account's folder passes this check if `exact` is set; as a Folder step it then goes
    // on to judgeRights, which names its owner. Files and links of others get no such exception.
    const bool othersFolderByName = own.user != kRootId && isDirectory(own.mode) && seen.exact;
    if (own.user != kRootId && !othersFolderByName) {
      step.concern = Concern::PlantedInSticky;
      step.everyone = true;
      return step;
    }
    if (isRegular(own.mode) && seen.hardLinks > 1) {
      step.concern = Concern::LinkedInSticky;
      step.everyone = true;
      return step;
    }
  }
  const bool folderOfOthers = seen.folderOpen || !seen.folderAccounts.empty();
  switch (seen.kind) {
    case StepKind::Target:
      return std::nullopt;
    case StepKind::Output:
      // Only regular files are asked for their link count, because a directory commonly has more
      // than one link through its subfolders.
      if (!isRegular(own.mode) || seen.hardLinks <= 1 || !folderOfOthers) return std::nullopt;
      step.concern = Concern::LinkedInFolder;
      step.accounts = seen.folderAccounts;
      step.everyone = seen.folderOpen;
      return step;
    case StepKind::Link:
      if (own.user == kRootId && !folderOfOthers) return std::nullopt;
      step.concern = Concern::Link;
      // The link's owner comes first, then whoever can change its folder. A link of user 1000 in a
      // folder that 1000 and 1001 can change gives {1000, 1001}, which decideActingFor refuses as
      // more than one account.
      if (own.user != kRootId) step.accounts = {own.user};
      for (const std::uint32_t user : seen.folderAccounts) addOnce(step.accounts, user);
      step.everyone = seen.folderOpen;
      return step;
    case StepKind::Configuration:
      // A device or the like is refused as a configuration for its kind; a pipe is its creator's.
      if (!isRegular(own.mode) && (own.mode & kKindMask) != kFifo) return std::nullopt;
      break;
    case StepKind::Folder:
      break;
  }
  return judgeRights(std::move(step));
}

ActingFor decideActingFor(std::span<const JudgedStep> steps, RunAsWords runAs) {
  // This pass has to finish first: once it has, a step has at most one account, and comparing the
  // first ones below compares them all.
  for (const JudgedStep& step : steps) {
    if (step.everyone || step.concern == Concern::Shared || step.accounts.size() > 1) {
      return {ActingFor::Refused, 0, 0, {}, refuseShared(step, runAs)};
    }
  }
  const JudgedStep* first = nullptr;
  for (const JudgedStep& step : steps) {
    // A step without accounts has no front() to compare and says nothing about whom to act for.
    if (step.accounts.empty()) continue;
    if (!first) {
      first = &step;
    } else if (step.accounts.front() != first->accounts.front()) {
      return {ActingFor::Refused, 0, 0, {}, refuseTwo(*first, step, runAs)};
    }
  }
  if (!first) return {};
  const std::uint32_t user = first->accounts.front();
  return {ActingFor::Account, user, first->seen.ownership.group, becauseOf(*first, user), {}};
}

// Gives the first objection in the order of the steps, or an empty string when there is none. A
// link is refused here even if one account alone controls it, where decideActingFor would act for
// that account.
std::string refusalOfOutput(std::span<const JudgedStep> steps, RunAsWords runAs) {
  for (const JudgedStep& step : steps) {
    switch (step.concern) {
      case Concern::PlantedInSticky:
      case Concern::LinkedInSticky:
        return refuseShared(step, runAs);
      case Concern::Link: {
        const std::string wayOut = step.accounts.size() == 1 && !step.everyone
                                       ? runItAs(runAs, step.accounts.front())
                                       : std::string(kLinkWayOut);
        return factOf(step) + "; a run as root follows only root's links, and only in folders that no other "
               "account can change: " + wayOut;
      }
      case Concern::LinkedInFolder:
        return factOf(step) + "; a run as root replaces no file there that has another name elsewhere: copy it to "
               "a file of its own, or remove that name";
      // Plain rights on a folder or file are no objection here; decideActingFor weighs them.
      case Concern::Owned:
      case Concern::Shared:
        break;
    }
  }
  return {};
}

// Takes the full st_mode, kind included: 0040775 gives "drwxrwxr-x" and 0041777 gives
// "drwxrwxrwt".
std::string modeText(std::uint32_t mode) {
  std::string text(1, kindLetter(mode));
  appendClass(text, (mode >> 6) & 7, mode & 04000, 's');
  appendClass(text, (mode >> 3) & 7, mode & 02000, 's');
  appendClass(text, mode & 7, mode & 01000, 't');
  return text;
}

// Gives the accounts other than the owner that the list lets write. An empty result means there
// are none, while nullopt means the list has a form this code does not know, which judgeRights
// treats differently.
std::optional<std::vector<std::uint32_t>> accessListWriters(std::string_view list, const FileOwnership& file) {
  // The kernel's form: a version (2), then entries of a tag, permissions and an id.
  constexpr std::uint32_t kVersion = 2;
  constexpr size_t kHeader = 4, kEntry = 8;
  constexpr std::uint16_t kUser = 0x02, kGroupObject = 0x04, kGroup = 0x08, kMask = 0x10, kWrite = 2;
  // The size is checked before anything is read, and it must be 4 plus a multiple of 8, so the
  // reads in both loops stay within the list: 28 bytes are three entries.
  if (list.size() < kHeader || (list.size() - kHeader) % kEntry != 0 || littleEndian32(list, 0) != kVersion) {
    return std::nullopt;
  }
  // Without a mask entry nothing is held back. The mask needs a pass of its own because it can
  // stand after the entries it limits.
  std::uint16_t mask = 7;
  for (size_t at = kHeader; at < list.size(); at += kEntry) {
    if (littleEndian16(list, at) == kMask) mask = littleEndian16(list, at + 2);
  }
  std::vector<std::uint32_t> writers;
  for (size_t at = kHeader; at < list.size(); at += kEntry) {
    const std::uint16_t tag = littleEndian16(list, at);
    // The mask limits what an entry grants: permissions 6 under mask 4 leave no write, so the
    // entry is skipped.
    if ((littleEndian16(list, at + 2) & mask & kWrite) == 0) continue;
    const std::uint32_t id = littleEndian32(list, at + 4);
    if (tag == kUser) addOnce(writers, id);
    if (tag == kGroupObject || tag == kGroup) {
      // The entry for the file's own group carries no usable id, so its members come from the
      // group of the file.
      for (const std::uint32_t user : membersOf(tag == kGroup ? id : file.group)) addOnce(writers, user);
    }
  }
  // The owner may also be a member of a listed group, but judgeRights has already counted that
  // account.
  std::erase(writers, file.user);
  return writers;
}

}  // namespace quillory
