#include <vector>

#include "app/console.h"
#include "app/run.h"
#include "base/write_signals.h"
#ifdef _WIN32
#include "files/windows_text.h"
#endif

int main(int argc, char** argv) {
  quillory::reportFailedWritesAsErrors();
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
