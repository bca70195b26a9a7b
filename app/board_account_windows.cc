#include "app/board_account.h"

namespace quillory {

// Windows has no setuid: the Task Scheduler runs the job as the account
// the sysop chooses, and the run is that account's from the start.
bool actAsBoardAccount(const FileContents&) { return false; }

void checkBoardPaths(const SiteConfig&, const FileContents&) {}

}  // namespace quillory
