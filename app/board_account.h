#pragma once

#include "config/site_config.h"
#include "files/input_file.h"

namespace quillory {

// A run as root never has more rights than the account that controls the
// board, as logrotate's su and cron's per-user crontabs do it. A root run
// (Linux) whose configuration belongs to another account becomes that
// account before it opens anything else; one whose configuration is root's
// stays root only where no other account can change what it reads or where
// it writes. Runs that are not root's, and every run on Windows, are as
// they are.

// Called once the configuration is read and before a line of it is parsed:
// switches a root run to the configuration's owner or, when that is root,
// checks that no other account can change the configuration or a directory
// on its way. Returns whether the run goes on as root. Throws RunFailure
// when it can do neither.
bool actAsBoardAccount(const FileContents& config);

// For a run that stays root, before a warning is printed and before the
// user file is opened: checks the directories on the way to the user file
// and the bulletin in the same way. Throws RunFailure.
void checkBoardPaths(const SiteConfig& site, const FileContents& config);

}  // namespace quillory
