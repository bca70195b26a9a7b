#pragma once

#include "config/site_config.h"

namespace quillory {

// "~/dos", "~" and "~bob/dos" at the start of a DRIVE line's host path, as
// a shell and a DOS emulator's mount line take them: the home directory of
// the account the run acts as, or of the account named, from the user
// database (not $HOME, which cron and a switched root run leave saying
// nothing of the board's account). Throws RunFailure, naming the line, for
// an account without an entry. On Windows "~" is a name like any other.
void useHomeDirectories(SiteConfig& site);

}  // namespace quillory
