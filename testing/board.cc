#include "testing/board.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quillory::testing {
namespace {

void putInt32(std::string& record, size_t offset, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void putName(std::string& record, size_t offset, std::string_view name) {
  record.replace(offset, std::min<size_t>(name.size(), 61), name.substr(0, 61));
}

std::string capturedFile(const std::string& path) {
  std::string bytes = readFile(path);
  std::filesystem::remove(path);
  return bytes;
}

[[noreturn]] void execute(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int waitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

UserFileBuilder& UserFileBuilder::addRecord(std::string_view fullName, std::string_view alias,
                                            const Counters& counters) {
  std::string record(1024, '\0');
  putName(record, 0, fullName);
  putName(record, 61, alias);
  const auto calls = static_cast<std::uint16_t>(counters.calls);
  record[410] = static_cast<char>(calls & 0xFF);
  record[411] = static_cast<char>(calls >> 8);
  putInt32(record, 432, counters.uploads);
  putInt32(record, 436, counters.downloads);
  putInt32(record, 440, counters.uploadKilobytes);
  putInt32(record, 444, counters.downloadKilobytes);
  putInt32(record, 448, counters.messages);
  return addRawRecord(std::move(record));
}

UserFileBuilder& UserFileBuilder::addRawRecord(std::string record) {
  bytes += record;
  return *this;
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

RunResult runProgram(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                     const RunOptions& options) {
  ScratchDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    if (options.fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execute(program, args);
  }
  RunResult result;
  result.status = waitForExit(pid);
  result.out = capturedFile(outPath);
  result.err = capturedFile(errPath);
  return result;
}

RunResult runOnTerminal(const std::string& program, const std::string& dir, const std::vector<std::string>& args,
                        std::string_view prompt, std::string_view answer) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    termios modes;
    tcgetattr(0, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(0, TCSANOW, &modes);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execute(program, args);
  }
  RunResult result;
  char buffer[4096];
  bool answered = prompt.empty();
  // Reading ends with an error once the program has exited and closed the terminal.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
    result.out.append(buffer, static_cast<size_t>(n));
    if (!answered && result.out.find(prompt) != std::string::npos) {
      answered = write(master, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    }
  }
  result.status = waitForExit(pid);
  close(master);
  return result;
}

RunResult runQuillory(const std::string& dir, const std::vector<std::string>& args, const RunOptions& options) {
  return runProgram(QUILLORY_BINARY, dir, args, options);
}

}  // namespace quillory::testing
