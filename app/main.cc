#include <csignal>

#include "app/console.h"
#include "app/run.h"

int main(int argc, char** argv) {
  // A closed standard output or a file-size limit must show up as a failed
  // write, never kill the run half-way.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  quillory::Console console;
  quillory::openConsole(console, 1);
  return quillory::runQuillory(quillory::commandLineText(argc, argv), console);
}
