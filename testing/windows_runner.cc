/*
 * Runs a program to its end and returns its exit code and output. The program inherits handles to
 * two files in a ScratchDir and to the NUL device; once it has exited, the files are read back,
 * line ends untouched, before the directory goes. With files rather than pipes, a large output
 * cannot block the program for want of a reader.
 */
#include "testing/windows_runner.h"

#include <windows.h>

#include <stdexcept>

#include "files/windows_text.h"
#include "testing/scratch_dir.h"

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

std::wstring nativeProgram(const std::string& program) {
  std::string path = program;
  // So /build/tool becomes Z:\build\tool, while a path with no leading slash keeps its slashes.
  if (!path.empty() && path.front() == '/') {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    path = "Z:" + path;
  }
  return wideFromCp437(path);
}

HANDLE inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // TRUE marks the handle inheritable; the program gets it because CreateProcessW is also told to
  // inherit handles.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult runWindowsProgram(const std::string& program, const std::filesystem::path& dir,
                                const std::vector<std::string>& args) {
  ScratchDir capture;
  const HANDLE out = inheritable(capture.path / "stdout", GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = inheritable(capture.path / "stderr", GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  std::wstring commandLine = quoted(nativeProgram(program));
  for (const std::string& arg : args) commandLine += L" " + quoted(wideFromCp437(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring program16 = nativeProgram(program);
  // Wine now and then fails a start while its server comes up: a few tries.
  BOOL started = FALSE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    // CreateProcessW may write into the command line it is given, hence the mutable data().
    started = CreateProcessW(program16.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                             &startup, &process);
    if (!started) error = GetLastError();
  }
  // A started program has its own copies of these handles; closing them before the throw releases
  // them after a failed start too.
  CloseHandle(out);
  CloseHandle(err);
  CloseHandle(in);
  if (!started) throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) + ")");
  WaitForSingleObject(process.hProcess, INFINITE);
  ProgramResult result;
  // Read only after the wait, since a program still running would report STILL_ACTIVE (259).
  GetExitCodeProcess(process.hProcess, &result.status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.out = readFile((capture.path / "stdout").string());
  result.err = readFile((capture.path / "stderr").string());
  return result;
}

}  // namespace quillory::testing
