// Runs the programs under test on Windows (under Wine in CI). What needs a
// POSIX system (another user, a file-size limit, a pseudo-terminal) is not
// offered, and the tests that need it skip.

#include <windows.h>

#include <stdexcept>
#include <thread>

#include "files/windows_text.h"
#include "testing/board.h"

namespace quillory::testing {
namespace {

std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  for (const wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

// A path of the build tree given as a Unix path (a cross build run under
// Wine) is taken on drive Z:, where Wine puts the Unix root.
std::wstring nativeProgram(const std::string& program) {
  std::string path = program;
  if (!path.empty() && path.front() == '/') {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    path = "Z:" + path;
  }
  return wideFromCp437(path);
}

HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A pipe whose `childEnd` (0 the read end, 1 the write end) the program inherits.
void makePipe(HANDLE ends[2], int childEnd) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  if (!CreatePipe(&ends[0], &ends[1], &attributes, 1 << 16)) throw std::runtime_error("cannot make a pipe");
  SetHandleInformation(ends[1 - childEnd], HANDLE_FLAG_INHERIT, 0);
}

std::string readAll(HANDLE handle) {
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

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

RunResult runWindowsProgram(const std::string& program, const std::filesystem::path& dir,
                            const std::vector<std::string>& args, const std::optional<std::string>& pipedInput) {
  ScratchDir capture;
  HANDLE out = nullptr;
  HANDLE in = nullptr;
  HANDLE outPipe[2] = {nullptr, nullptr};
  HANDLE inPipe[2] = {nullptr, nullptr};
  if (pipedInput) {
    makePipe(outPipe, 1);
    makePipe(inPipe, 0);
    out = outPipe[1];
    in = inPipe[0];
  } else {
    out = inheritable(capture.path / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
    in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  }
  const HANDLE err = inheritable(capture.path / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
  const std::wstring program16 = nativeProgram(program);
  std::wstring commandLine = quoted(program16);
  for (const std::string& arg : args) commandLine += L" " + quoted(wideFromCp437(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Wine now and then fails a start while its server comes up: a few tries.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(program16.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                             &startup, &process);
    if (!started) error = GetLastError();
  }
  CloseHandle(out);
  CloseHandle(err);
  CloseHandle(in);
  RunResult result;
  std::thread reader;
  if (pipedInput) {
    // Read as it comes, so that a page larger than the pipe cannot hold the program.
    reader = std::thread([&] { result.out = readAll(outPipe[0]); });
    DWORD written = 0;
    if (started) WriteFile(inPipe[1], pipedInput->data(), static_cast<DWORD>(pipedInput->size()), &written, nullptr);
    CloseHandle(inPipe[1]);
  }
  if (!started) {
    if (reader.joinable()) reader.join();
    if (pipedInput) CloseHandle(outPipe[0]);
    throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) + ")");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  result.status = static_cast<int>(status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (pipedInput) {
    reader.join();
    CloseHandle(outPipe[0]);
  } else {
    result.out = readFile((capture.path / "stdout").string());
  }
  result.err = readFile((capture.path / "stderr").string());
  return result;
}

bool canChangeOwners() { return false; }

// Windows has no user database of this kind: any ids are unused.
const UnusedIds& unusedIds() {
  static const UnusedIds ids{2001, 2000, 2002};
  return ids;
}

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
  RunResult run = runWindowsProgram(program, std::filesystem::path(dir), args);
  run.out = withUnixLineEnds(run.out);
  run.err = withUnixLineEnds(run.err);
  return run;
}

RunResult runOnTerminal(const std::string&, const std::string&, const std::vector<std::string>&, std::string_view,
                        std::string_view) {
  throw std::logic_error("no pseudo-terminal on Windows");
}

}  // namespace quillory::testing
