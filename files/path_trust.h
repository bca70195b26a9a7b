#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Whom a run as root acts for. A root run must do nothing that the board's
// own account could not do: every step of its walks has the accounts that
// could have changed what it found there, its controllers, judged here as
// the walk pins the step (see lookUpDosPath). The controllers of a run's
// walks together decide: nobody, and the run stays root; exactly one
// account, and it acts as that account; two accounts or everyone, and it
// refuses, naming the step, who can change it and the way out.

// The owner, group and mode (kind and permission bits, as st_mode) of a file.
struct FileOwnership {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

// What a step of a walk is.
enum class StepKind {
  Folder,         // a folder entered: "/", the current directory and those above it too
  Link,           // a symbolic link followed
  Configuration,  // the configuration itself, whose lines say where the run reads and writes
  Target,         // the file at the end of another path, whose bytes steer no walk
  Output,         // a file root replaces by rename, whatever folder it is in (the viewer's page)
};

// What a root walk has just pinned at one step, for the judgement.
struct StepSeen {
  std::string shown;   // the step as a message names it
  std::string folder;  // the folder holding it, as a message names it
  StepKind kind = StepKind::Folder;
  FileOwnership ownership;
  std::uint64_t hardLinks = 1;
  // The step is an entry of a sticky folder of root's that others may add
  // to, found under its exact name (or, that name missing, as the one
  // root-owned entry matching it ignoring case) or not.
  bool inOpenSticky = false;
  bool exact = true;
  // Who besides root can change the folder holding it, as it was judged.
  std::vector<std::uint32_t> folderAccounts;
  bool folderOpen = false;  // every account, or a group of root's
  // POSIX.1e access list, in the kernel's form (system.posix_acl_access);
  // empty when the step has none. Read only when the mode shows group write.
  std::string accessList;
};

// Why a step is not root's alone.
enum class Concern {
  Owned,            // a folder or the configuration of another account, and who writes it with that account
  Shared,           // root's own folder or configuration that a group or every account may write
  Link,             // a link of another account, or one in a folder another account can change
  LinkedInFolder,   // an output with more than one name, in a folder another account can change
  PlantedInSticky,  // another account's entry in a sticky folder of root's
  LinkedInSticky,   // a file with more than one name, in such a folder
};

// A step that accounts other than root could have changed.
struct JudgedStep {
  StepSeen seen;
  Concern concern = Concern::Owned;
  std::vector<std::uint32_t> accounts;  // each once, the owner first
  bool everyone = false;                // any account at all
  bool aGroupWrites = false;            // its group (or an access list) may write it
};

// A sticky folder of root's that others may write: they may add entries to
// it but not rename or remove root's.
bool isOpenStickyFolder(const FileOwnership& folder);

// The one judgement of a step of a root walk: who besides root could have
// changed what the walk found there; nothing when no other account could.
// A folder or the configuration of another account: that account, every
// other account its group or access list lets write it, and everyone when
// every account may write it. Root's own folder or configuration that a
// group or every account may write: no one account. A link: its owner (its
// folder is judged as it is entered). In a sticky folder of root's that
// others may add to: any entry of another account but a folder under its
// exact name, and a file with more than one name, are everyone's (anyone
// could have moved or linked it there); root's own entries nobody's. A link
// is also its folder's, and so is an output with more than one name.
std::optional<JudgedStep> judgeStep(const StepSeen& seen);

// Who a run acts for, as the judged steps of its walks decide it.
struct ActingFor {
  enum Kind { Root, Account, Refused } kind = Root;
  std::uint32_t user = 0;
  std::uint32_t group = 0;  // of the step that names the account, for one without an entry
  std::string because;      // "the owner of the configuration", "who can change /srv/bbs"
  std::string refusal;      // the whole reason, when refused
};

// How a refusal offers to run the program as an account instead, in the
// program's own words: "crontab -u bbs -e, or User=bbs in a drop-in of the unit".
using RunAsWords = std::string (*)(std::string_view account);

// Nobody controls the steps: root. One account: that account. Two or more,
// everyone, or root's folder open to a group: refused, with the way out.
ActingFor decideActingFor(std::span<const JudgedStep> steps, RunAsWords runAs);

// An output that root writes itself, by rename, into a folder that other
// accounts may change: refused (the reason) when its walk passed a link
// another account could have put there, or when it is a file with another
// name, or one planted in a sticky folder; empty when root may write it.
std::string refusalOfOutput(std::span<const JudgedStep> steps, RunAsWords runAs);

// As ls shows a mode: "drwxrwxr-x".
std::string modeText(std::uint32_t mode);

// The accounts other than `owner` that a POSIX access list in the kernel's
// form lets write (its named users, and the members of its groups, through
// its mask); nothing when the list lets no one else write. Everyone (an
// empty optional) when the list cannot be read.
std::optional<std::vector<std::uint32_t>> accessListWriters(std::string_view list, const FileOwnership& file);

}  // namespace quillory
