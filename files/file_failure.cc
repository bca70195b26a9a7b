#include "files/file_failure.h"

#include <cstring>

#include "base/ascii.h"
#include "base/run_failure.h"
#include "files/dos_path.h"

namespace quillory {

std::string shownPaths(std::string_view hostPath, std::string_view dosPath) {
  std::string shown = printable(hostPath);
  if (hostPath != dosPath) shown += " (" + printable(dosPath) + ")";
  return shown;
}

void failOnFile(std::string_view doing, std::string_view hostPath, std::string_view dosPath,
                std::string_view reason) {
  throw RunFailure(std::string(doing) + " " + shownPaths(hostPath, dosPath) + ": " + std::string(reason));
}

std::string noEntryReason(std::string_view name, std::string_view directory) {
  return "no entry matching \"" + printable(name) + "\" in " + printable(directory);
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace quillory
