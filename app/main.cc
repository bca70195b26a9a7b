#include <csignal>

#include <vector>

#include "app/console.h"
#include "app/run.h"
#ifdef _WIN32
#include "files/windows_text.h"
#endif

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
#ifdef _WIN32
  // The ANSI arguments would lose what the code page lacks; the board's own
  // bytes are CP437.
  const std::vector<std::string> arguments = quillory::commandLineArguments();
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  if (!pointers.empty()) return quillory::runQuillory(
      quillory::commandLineText(static_cast<int>(pointers.size()), pointers.data()), console);
#endif
  return quillory::runQuillory(quillory::commandLineText(argc, argv), console);
}
