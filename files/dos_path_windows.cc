#include "files/dos_path.h"

#include <windows.h>

#include <vector>

#include "files/windows_text.h"

namespace quillory {
namespace {

// The path with "/" as "\" and each run of separators as one.
std::string normalised(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (isDosSeparator(c)) {
      if (out.empty() || out.back() != '\\') out.push_back('\\');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::wstring fullPathOf(const std::wstring& path) {
  const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(written);
  return full;
}

// Paths past the old limit of 260 characters need the "\\?\" form.
std::wstring forWideCalls(const std::wstring& full) {
  if (full.size() < MAX_PATH || full.starts_with(L"\\\\")) return full;
  return L"\\\\?\\" + full;
}

bool exists(const std::wstring& path, DWORD* attributes = nullptr) {
  const DWORD found = GetFileAttributesW(forWideCalls(path).c_str());
  if (attributes) *attributes = found;
  return found != INVALID_FILE_ATTRIBUTES;
}

// Why the directory of `full` cannot be reached: the first component, from
// the drive on, that is missing or is no directory.
std::string missingDirectoryReason(const std::wstring& full) {
  const size_t lastSlash = full.rfind(L'\\');
  const std::wstring parent = full.substr(0, lastSlash);
  size_t from = full.find(L'\\');  // after "C:"
  std::wstring reached = full.substr(0, from);
  while (from < lastSlash) {
    const size_t next = std::min(full.find(L'\\', from + 1), lastSlash);
    const std::wstring name = full.substr(from + 1, next - from - 1);
    const std::wstring candidate = reached + kNativeSeparator + name;
    DWORD attributes = 0;
    if (!exists(candidate, &attributes)) {
      return noEntryReason(cp437FromWide(name), cp437FromWide(reached.size() == 2 ? reached + kNativeSeparator : reached));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return "Not a directory";
    reached = candidate;
    from = next;
  }
  return {};
}

}  // namespace

HostPath lookUpDosPath(std::string_view dosPath, std::string_view driveRoot) {
  const std::string_view trimmed = withoutTrailingBlanks(dosPath);
  // A mapped drive's paths, "C:\BBS" and "C:BBS" alike, start at its folder.
  const std::string path = normalised(driveRoot.empty() ? std::string(trimmed)
                                                        : std::string(driveRoot) + "\\" + std::string(trimmed.substr(2)));
  HostPath host;
  host.path = path;
  const bool drive = path.size() >= 2 && path[1] == ':';
  const std::vector<std::string_view> components = dosComponents(std::string_view(path).substr(drive ? 2 : 0));
  host.problem = formProblem(trimmed, components);
  if (!host.problem.empty()) return host;
  const std::wstring full = fullPathOf(wideFromCp437(path));
  host.path = cp437FromWide(full);
  host.nativePath = forWideCalls(full);
  host.name = std::string(components.back());
  // Reserved device names (NUL, CON, COM1, ...) come back as "\\.\NAME".
  if (full.starts_with(kDevicePrefix)) {
    host.found = true;
    host.linkedPath = host.path;
    return host;
  }
  host.problem = missingDirectoryReason(full);
  if (host.problem.empty()) host.found = exists(full);
  host.linkedPath = host.path;
  return host;
}

std::string noEntryReason(const HostPath& path) {
  const size_t slash = path.path.rfind('\\');
  const std::string dir = slash == std::string::npos ? kThisDirectory : path.path.substr(0, slash == 2 ? 3 : slash);
  return noEntryReason(path.name, dir);
}

}  // namespace quillory
