#pragma once

#include <optional>

#include "config/site_config.h"
#include "files/dos_path.h"
#include "files/input_file.h"

namespace quillory {

// A run as root never has more rights than the account that controls the
// board, as logrotate's su and cron's per-user crontabs do it. A root run
// (Linux) whose configuration belongs to another account becomes that
// account before it opens anything else; one whose configuration is root's
// stays root only where no other account can change what it reads or where
// it writes, as each walk judges it step by step. Runs that are not root's,
// and every run on Windows, are as they are.

// How the configuration's walk judges what it passes: for a root run, as
// one that may still become the configuration's owner.
WalkRules configurationWalkRules(bool root);

// Called once the configuration is read and before a line of it is parsed:
// switches a root run to the configuration's owner or, when that is root,
// checks that no other account can change the configuration or a directory
// its walk passed. Returns whether the run goes on as root. Throws
// RunFailure when it can do neither.
bool actAsBoardAccount(const FileContents& config, bool root);

// The user file's and the bulletin's walks of a run that stays root, made
// before a warning is printed and before the user file is read, each step
// judged; they are kept for the opens of their own stages.
struct BoardWalks {
  std::optional<HostPath> users;
  std::optional<HostPath> bulletin;
};
// Throws RunFailure, as the configuration's, when a folder of either walk
// is one that another account can change.
BoardWalks walkBoardAsRoot(const SiteConfig& site, const FileContents& config);

}  // namespace quillory
