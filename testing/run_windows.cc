// Runs the programs under test on Windows (under Wine in CI). What needs a
// POSIX system (another user, a file-size limit, a pseudo-terminal) is not
// offered, and the tests that need it skip.

#include <windows.h>

#include <stdexcept>

#include "files/windows_text.h"
#include "testing/board.h"
#include "testing/windows_runner.h"

namespace quillory::testing {
namespace {

std::string withUnixLineEnds(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

bool canChangeOwners() { return false; }

bool canRunAsAnotherUser() { return false; }

std::string shownHostPath(const Board& board, const std::string& relative) {
  std::string path = relative;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return shownBoardDirectory(board) + "\\" + path;
}

std::string shownBoardDirectory(const Board& board) { return cp437FromWide(board.dir.path.wstring()); }

RunResult runProgram(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options) {
  if (options.fileSizeLimit != 0 || options.user != 0) throw std::logic_error("not offered on Windows");
  const ProgramResult result = runWindowsProgram(program, std::filesystem::path(dir), args);
  RunResult run;
  run.out = withUnixLineEnds(result.out);
  run.err = withUnixLineEnds(result.err);
  run.status = static_cast<int>(result.status);
  return run;
}

RunResult runOnTerminal(const std::string&, const std::string&, const std::vector<std::string>&, std::string_view,
                        std::string_view) {
  throw std::logic_error("no pseudo-terminal on Windows");
}

}  // namespace quillory::testing
