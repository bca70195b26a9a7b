/*
 * Lays out a board's files in its scratch directory and decides how a program is started.
 * commandFor() compares the ELF identity of a program with that of the quillory binary and puts
 * the emulator's words in front when the two match. shellCommandFor() joins that same result into
 * one line for a shell, and runQuillory() passes the binary itself to runProgram().
 */
#include "testing/board.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quillory::testing {
namespace {

// The words of QUILLORY_EMULATOR, which a cross build sets to its emulator.
std::vector<std::string> emulatorWords() {
  std::vector<std::string> words;
  std::string_view rest = QUILLORY_EMULATOR;
  while (!rest.empty()) {
    // Without a further space find() gives npos, which min() turns into the length of the rest.
    // For "a  b" the first pass takes "a" and leaves " b"; the next finds an empty word, adds
    // nothing and leaves "b".
    const size_t end = std::min(rest.find(' '), rest.size());
    if (end > 0) words.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return words;
}

// An ELF file's class, byte order and machine: what says which host runs it.
std::string machineOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char header[20] = {};
  in.read(header, sizeof header);
  // The literal is in two parts because E is a hex digit and would otherwise be read into the \x7f
  // escape.
  if (in.gcount() != sizeof header || std::string_view(header, 4) != "\x7f" "ELF") return "";
  return std::string(header + 4, 2) + std::string(header + 18, 2);
}

}  // namespace

std::vector<std::string> commandFor(const std::string& program) {
  static const std::vector<std::string> emulator = emulatorWords();
  static const std::string target = machineOf(QUILLORY_BINARY);
  std::vector<std::string> command;
  // An unreadable file has the identity "", so the check of target keeps two unreadable files from
  // passing as a match.
  if (!emulator.empty() && !target.empty() && machineOf(program) == target) command = emulator;
  command.push_back(program);
  return command;
}

std::string shellCommandFor(const std::string& program) {
  std::string line;
  for (const std::string& word : commandFor(program)) {
    if (!line.empty()) line.push_back(' ');
    line.append(word);
  }
  return line;
}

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
