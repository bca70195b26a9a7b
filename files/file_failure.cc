#include "files/file_failure.h"

#include <cstring>

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "base/cp437.h"
#include "base/run_failure.h"
#include "files/dos_form.h"

namespace quillory {

namespace {

constexpr size_t kShownBytesOfALongPath = 100;
#ifdef _WIN32
constexpr bool kMessagesInUtf8 = false;  // the console shows the board's own code page
#else
constexpr bool kMessagesInUtf8 = true;
#endif

bool isControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The length of the UTF-8 character at the front of `text`, or 0 when it is
// not one (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a cut-off sequence).
size_t utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
  if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
  if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
  if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
  return length;
}

}  // namespace

std::string shownConfiguredPath(std::string_view dosPath) {
  if (!kMessagesInUtf8) return printable(dosPath);
  std::string shown;
  for (const char c : dosPath) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControl(byte)) {
      shown.push_back('?');
    } else {
      shown.append(cp437ToUtf8(byte));
    }
  }
  return shown;
}

std::string shownHostPath(std::string_view hostPath) {
  if (!kMessagesInUtf8) return printable(hostPath);
  std::string shown;
  while (!hostPath.empty()) {
    const size_t length = utf8Length(hostPath);
    // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
    const bool c1 = length == 2 && static_cast<unsigned char>(hostPath[0]) == 0xC2 &&
                    static_cast<unsigned char>(hostPath[1]) <= 0x9F;
    if (length == 0 || c1 || (length == 1 && isControl(static_cast<unsigned char>(hostPath[0])))) {
      shown.push_back('?');
      hostPath.remove_prefix(length == 0 ? 1 : length);
    } else {
      shown.append(hostPath.substr(0, length));
      hostPath.remove_prefix(length);
    }
  }
  return shown;
}

std::string cutWhenTooLong(std::string_view path) {
  const std::string_view trimmed = withoutTrailingBlanks(path);
  const std::vector<std::string_view> components = dosComponents(trimmed);
  if (components.empty() || formProblem(trimmed, components).empty()) return std::string(path);
  size_t end = 0;
  while (end < path.size()) {
    const size_t length = std::max<size_t>(utf8Length(path.substr(end)), 1);
    if (end + length > kShownBytesOfALongPath) break;
    end += length;
  }
  return std::string(path.substr(0, end)) + "...";
}

std::string shownPaths(std::string_view hostPath, std::string_view dosPath) {
  std::string shown = shownHostPath(cutWhenTooLong(hostPath));
  if (hostPath != dosPath) shown += " (" + shownConfiguredPath(cutWhenTooLong(dosPath)) + ")";
  return shown;
}

std::string fileMessage(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                        std::string_view reason) {
  return std::string(doing) + " " + shownPaths(hostPath, dosPath) + ": " + std::string(reason);
}

void failOnFile(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                std::string_view reason) {
  throw RunFailure(fileMessage(doing, hostPath, dosPath, reason));
}

std::string kindReason(FileKind kind) {
  switch (kind) {
    case FileKind::Directory:
      return "Is a directory";
    case FileKind::Fifo:
      return "is a FIFO";
    case FileKind::CharacterDevice:
      return "is a character device";
    case FileKind::BlockDevice:
      return "is a block device";
    case FileKind::Socket:
      return "is a socket";
    case FileKind::Regular:
    case FileKind::Other:
      break;
  }
  return "is not a regular file";
}

std::string noEntryReason(std::string_view name, std::string_view directory) {
  return "no entry matching \"" + shownConfiguredPath(name) + "\" in " + shownHostPath(directory);
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace quillory
