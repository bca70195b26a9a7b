/*
 * Converts between CP437 bytes and UTF-16, and hands the command line and system error messages on
 * as CP437. Both conversions call Windows twice, first to measure and then to fill a string of
 * that size. The argument list and the error text come from wide-character calls, pass through
 * cp437FromWide, and have their system-allocated buffers released here.
 */
#include "files/windows_text.h"

#include <windows.h>
#include <shellapi.h>

namespace quillory {
namespace {

constexpr UINT kBoardCodePage = 437;

}  // namespace

std::wstring wideFromCp437(std::string_view bytes) {
  // The conversion call rejects a length of zero, so empty input is answered here.
  if (bytes.empty()) return {};
  const int length = MultiByteToWideChar(kBoardCodePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(kBoardCodePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  return wide;
}

std::string cp437FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(kBoardCodePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(kBoardCodePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                      nullptr);
  return bytes;
}

std::vector<std::string> commandLineArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // A failed split gives null and so an empty list.
  for (int i = 0; wide != nullptr && i < count; ++i) arguments.push_back(cp437FromWide(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  return arguments;
}

std::string windowsReason(unsigned long error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A code without a system message still yields text, such as "Windows error 12345".
  std::wstring message = length > 0 ? std::wstring(text, length) : L"Windows error " + std::to_wstring(error);
  if (text != nullptr) LocalFree(text);
  // System messages end in ".\r\n", so several characters may have to go.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                              message.back() == L'.')) {
    message.pop_back();
  }
  return cp437FromWide(message);
}

}  // namespace quillory
