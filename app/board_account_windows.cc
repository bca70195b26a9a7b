#include "app/board_account.h"

namespace quillory {

// Windows has no setuid: the Task Scheduler runs the job as the account
// the sysop chooses, and the run is that account's from the start.
WalkRules configurationWalkRules(bool) { return {}; }

bool actAsBoardAccount(const FileContents&, bool) { return false; }

BoardWalks walkBoardAsRoot(const SiteConfig&, const FileContents&) { return {}; }

}  // namespace quillory
