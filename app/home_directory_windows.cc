#include "app/home_directory.h"

namespace quillory {

// Windows paths have no "~": the host path is used as written.
void useHomeDirectories(SiteConfig&) {}

}  // namespace quillory
