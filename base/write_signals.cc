/*
 * Ignores both signals for the whole process, so a write fails with EPIPE or EFBIG instead.
 */
#include "base/write_signals.h"

#include <csignal>

namespace quillory {

void reportFailedWritesAsErrors() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace quillory
