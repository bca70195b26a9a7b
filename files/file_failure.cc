#include "files/file_failure.h"

#include <cstring>

#include "base/ascii.h"
#include "base/run_failure.h"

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

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace quillory
