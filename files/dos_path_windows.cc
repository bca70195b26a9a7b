#include "files/dos_path.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "files/windows_text.h"

namespace quillory {
namespace {

// The path with "/" as "\" and each run of separators as one, but for a
// leading pair, which Windows reads as a share ("\\server\share"), a long
// path ("\\?\C:\...") or a device ("\\.\NUL").
std::string normalised(std::string_view path) {
  std::string out;
  if (path.size() >= 2 && isDosSeparator(path[0]) && isDosSeparator(path[1])) {
    out = "\\\\";
    path.remove_prefix(2);
    while (!path.empty() && isDosSeparator(path.front())) path.remove_prefix(1);
  }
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

// Where the names of a full path start: after "C:", "\\server\share",
// "\\?\C:" or "\\?\UNC\server\share".
size_t rootLength(const std::wstring& full) {
  size_t at = 0;
  std::wstring_view rest = full;
  if (rest.starts_with(L"\\\\?\\")) {
    at = 4;
    rest.remove_prefix(4);
    if (!rest.starts_with(L"UNC\\")) return rest.size() >= 2 && rest[1] == L':' ? at + 2 : at;
    at += 4;
  } else if (!rest.starts_with(L"\\\\")) {
    return std::min<size_t>(full.find(L'\\'), full.size());
  } else {
    at = 2;
  }
  // A share: its server and its name.
  for (int part = 0; part < 2 && at < full.size(); ++part) at = std::min(full.find(L'\\', at + 1), full.size());
  return at;
}

// Why the directory of `full` cannot be reached: the first component, from
// the drive or share on, that is missing or is no directory.
std::string missingDirectoryReason(const std::wstring& full, TextOrigin origin) {
  const size_t lastSlash = full.rfind(L'\\');
  size_t from = rootLength(full);
  std::wstring reached = full.substr(0, from);
  while (from < lastSlash) {
    const size_t next = std::min(full.find(L'\\', from + 1), lastSlash);
    const std::wstring name = full.substr(from + 1, next - from - 1);
    const std::wstring candidate = reached + kNativeSeparator + name;
    DWORD attributes = 0;
    if (!exists(candidate, &attributes)) {
      const bool driveOnly = reached.size() == 2 || (reached.size() == 6 && reached.starts_with(L"\\\\?\\"));
      return noEntryReason(cp437FromWide(name), cp437FromWide(driveOnly ? reached + kNativeSeparator : reached), origin);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return "Not a directory";
    reached = candidate;
    from = next;
  }
  return {};
}

bool equalIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (towupper(a[i]) != towupper(b[i])) return false;
  }
  return true;
}

bool isNamedPipe(const std::wstring& full) {
  const std::wstring_view name = std::wstring_view(full).substr(4);
  return full.starts_with(kDevicePrefix) && name.size() > 5 && equalIgnoringCase(name.substr(0, 5), L"pipe\\");
}

// The devices a bulletin may go to: the null device, the console, serial and
// printer ports, and named pipes.
bool isTextDevice(const std::wstring& full) {
  if (!full.starts_with(kDevicePrefix)) return false;
  const std::wstring_view name = std::wstring_view(full).substr(4);
  if (isNamedPipe(full)) return true;
  for (const wchar_t* fixed : {L"NUL", L"CON", L"CONOUT$"}) {
    if (equalIgnoringCase(name, fixed)) return true;
  }
  const bool port = name.size() == 4 && (equalIgnoringCase(name.substr(0, 3), L"COM") ||
                                         equalIgnoringCase(name.substr(0, 3), L"LPT"));
  return port && name[3] >= L'1' && name[3] <= L'9';
}

// Which file the path names, whatever path reached it; none for a file that
// cannot even be asked.
FileIdentity identityOf(const std::wstring& path) {
  const FileDescriptor fd(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  FileKind kind = FileKind::Other;
  FileIdentity identity;
  if (!fd.isOpen() || !describeHandle(fd.get(), kind, identity)) return {};
  return identity;
}

}  // namespace

HostPath lookUpDosPath(std::string_view dosPath, std::string_view driveRoot, TextOrigin origin, const WalkRules&) {
  const std::string_view trimmed = withoutTrailingBlanks(dosPath);
  // A mapped drive's paths, "C:\BBS" and "C:BBS" alike, start at its folder.
  const std::string path = normalised(driveRoot.empty() ? std::string(trimmed)
                                                        : std::string(driveRoot) + "\\" + foldedBelowDrive(trimmed.substr(2)));
  HostPath host;
  host.path = path;
  const std::vector<std::string_view> components = dosComponents(withoutDrivePrefix(path));
  const std::string problem = formProblem(trimmed, components);
  if (!problem.empty()) {
    host.state = Unusable{problem};
    return host;
  }
  const std::wstring full = fullPathOf(wideFromCp437(path));
  host.path = cp437FromWide(full);
  host.linkedPath = host.path;
  host.nativePath = forWideCalls(full);
  const std::string name(components.back());
  // Reserved device names (NUL, CON, COM1, ...) come back as "\\.\NAME";
  // only those that take text are written, never a disk or a volume. A
  // device has no identity.
  if (full.starts_with(kDevicePrefix) || full.starts_with(L"\\\\?\\Volume") ||
      full.starts_with(L"\\\\?\\GLOBALROOT")) {
    if (!isTextDevice(full)) {
      host.state = Unusable{"is a disk, a volume or a device that takes no text"};
    } else {
      host.state = Found{{}, name, {}, isNamedPipe(full) ? FileKind::Fifo : FileKind::CharacterDevice, {}};
    }
    return host;
  }
  std::string missing = missingDirectoryReason(full, origin);
  DWORD attributes = 0;
  if (!missing.empty()) {
    // The reason names the first name missing, or says that one is no directory.
    const FailureKind kind = missing == "Not a directory" ? FailureKind::Other : FailureKind::NoEntry;
    host.state = Unusable{std::move(missing), kind};
  } else if (!exists(full, &attributes)) {
    host.state = Missing{{}, name};
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    host.state = Found{{}, name, {}, FileKind::Directory, {}};
  } else {
    host.state = Found{{}, name, {}, FileKind::Regular, identityOf(host.nativePath)};
  }
  return host;
}

// Windows shows both kinds of text alike: the given path is not needed.
std::string noEntryReason(const HostPath& path, const Missing& missing, std::string_view, TextOrigin origin) {
  const size_t slash = path.path.rfind('\\');
  const std::string dir = slash == std::string::npos ? kThisDirectory : path.path.substr(0, slash == 2 ? 3 : slash);
  return noEntryReason(missing.name, dir, origin);
}

}  // namespace quillory
