#include <csignal>

#include "app/console.h"
#include "app/run.h"

int main(int argc, char** argv) {
  // A closed standard output or a file-size limit must show up as a failed
  // write, never kill the run half-way.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  quillory::Console console;
  quillory::openConsole(console, 1);
  return quillory::runQuillory(quillory::commandLineText(argc, argv), console);
}
