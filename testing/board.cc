#include "testing/board.h"

#include <filesystem>

namespace quillory::testing {

void Board::writeConfig(const std::vector<std::string>& lines, const std::string& name) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  writeFile(dir.file(name), text);
}

void Board::writeUsers(std::string_view bytes) {
  std::filesystem::create_directories(dir.path / "BBS" / "MWORK");
  writeFile(usersFile(), bytes);
}

void Board::writeStandardConfig(const std::string& nameMode, const std::string& frame) {
  writeConfig({"BBS", "TOP15.BBS", nameMode, frame, "@X0E", "@X0B", "@X0A"});
}

std::string messagePaths(const Board& board, const std::string& hostRelative, const std::string& configured) {
  const std::string host = shownHostPath(board, hostRelative);
  return host == configured ? host : host + " (" + configured + ")";
}

RunResult runQuillory(const std::string& dir, const std::vector<std::string>& args, const RunOptions& options) {
  return runProgram(QUILLORY_BINARY, dir, args, options);
}

}  // namespace quillory::testing
