#include "files/output_file.h"

#include <utility>

namespace quillory {

// The moved-from file no longer owns a temporary file, so its destructor
// removes nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd(std::move(other.fd)),
      directory(std::move(other.directory)),
      targetName(std::move(other.targetName)),
      targetExists(other.targetExists),
      unnamed(other.unnamed),
      temporaryName(std::exchange(other.temporaryName, std::string())),
      dosPath(std::move(other.dosPath)),
      hostPath(std::move(other.hostPath)),
      warnings(std::move(other.warnings)),
      nativeTarget(std::move(other.nativeTarget)),
      nativeTemporary(std::exchange(other.nativeTemporary, std::wstring())) {}

}  // namespace quillory
