#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_descriptor.h"

namespace quillory {

// A named temporary file of ours beside an output: removed again when it
// goes out of scope, unless release() says it was put in place. A signal
// that ends the run removes it too. Moving one hands the file on.
struct TemporaryFile {
  TemporaryFile() = default;
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  bool exists() const;
  // The file is no longer ours to remove (it was renamed in place).
  void release();

#ifdef _WIN32
  std::wstring path;  // the whole path, for the wide-character calls
#else
  FileDescriptor directory;  // a copy of the descriptor of the directory that holds it
  std::string name;
#endif
};

// Named temporary files are ".quillory-TAG-PID-N": TAG names this machine,
// PID the process, N the attempt. One left behind by a killed run is stale,
// and removed by a later run in the same directory, only when it is this
// machine's, no process of its PID runs and it is more than ten minutes old
// (on a network share another machine's run may be working).
inline constexpr std::string_view kTemporaryPrefix = ".quillory-";
inline constexpr std::int64_t kStaleAfterSeconds = 10 * 60;

std::string temporaryName(std::string_view machineTag, std::uint64_t processId, int attempt);
// The process a temporary name of this machine belongs to; nothing for any other name.
bool temporaryOfThisMachine(std::string_view name, std::string_view machineTag, std::uint64_t& processId);
bool isStaleTemporary(std::string_view name, std::string_view machineTag, std::int64_t ageSeconds,
                      bool (*processRuns)(std::uint64_t processId));

// Tries the names of this process in turn until `create` makes a file of
// one that did not exist (it must leave the reason of a failure for
// lastErrorReason()). Nothing when it fails, or all the names are taken.
enum class Creation { Made, NameTaken, Failed };
inline constexpr int kMaxTemporaryAttempts = 100;
std::optional<std::string> takeTemporaryName(const std::function<Creation(const std::string& name)>& create);

// Removes the stale temporary files of the directory (see above); a file
// that cannot be removed is left.
#ifdef _WIN32
void removeStaleTemporaries(const std::wstring& directory);
#else
void removeStaleTemporaries(int directory);
#endif

// Makes the signals that end a run remove `file` first (the console's
// events on Windows); forgotten when `file` is released or removed. False,
// with the reason for lastErrorReason(), when the handlers cannot be set.
bool removeOnSignal(const TemporaryFile& file);

// Eight hexadecimal digits of a hash of `text`, to name a machine by.
std::string hashTag(std::string_view text);

// The platform's part: eight hexadecimal digits that name this machine, the
// running process, and whether a process runs.
std::string machineTag();
std::uint64_t currentProcessId();
bool processRuns(std::uint64_t processId);

}  // namespace quillory
