#include "files/file_failure.h"

#include <cstring>

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "base/run_failure.h"
#include "base/shown_text.h"
#include "files/dos_form.h"

namespace quillory {

namespace {

constexpr size_t kShownBytesOfALongPath = 100;

}  // namespace

std::string cutWhenTooLong(std::string_view path) {
  const std::string_view trimmed = withoutTrailingBlanks(path);
  const std::vector<std::string_view> components = dosComponents(trimmed);
  if (components.empty() || formProblem(trimmed, components).empty()) return std::string(path);
  return cutToShow(path, kShownBytesOfALongPath);
}

std::string shownPaths(std::string_view hostPath, std::string_view dosPath) {
  std::string shown = shownUtf8Text(cutWhenTooLong(hostPath));
  if (hostPath != dosPath) shown += " (" + shownCp437Text(cutWhenTooLong(dosPath)) + ")";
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
  return "no entry matching \"" + shownCp437Text(name) + "\" in " + shownUtf8Text(directory);
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace quillory
