#pragma once

namespace quillory {

// A closed pipe or terminal and a file-size limit show up as failed writes,
// reported as such, instead of ending the program half-way (SIGPIPE,
// SIGXFSZ, where the system has them). Both programs call it first.
void reportFailedWritesAsErrors();

}  // namespace quillory
