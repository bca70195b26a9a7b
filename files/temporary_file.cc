/*
 * Builds the names of temporary files and reads them back to decide which are stale, leaving
 * creation and the process check to callbacks. takeTemporaryName writes names through
 * temporaryName, and isStaleTemporary parses them through temporaryOfThisMachine, so a change of
 * format must be made on both sides. The tag and process id come from the platform's functions.
 */
#include "files/temporary_file.h"

#include <functional>
#include <optional>

namespace quillory {
namespace {

// The machine tag is written in lower-case hexadecimal.
bool isTagDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Reads the decimal number at the front of `text`, which must hold only it
// or it and `end`; nothing when it does not.
bool takeNumber(std::string_view& text, char end, std::uint64_t& number) {
  size_t digits = 0;
  number = 0;
  // Nineteen digits always fit in 64 bits, so the number cannot overflow; a twentieth stays in
  // `text` and fails the check of what follows.
  while (digits < text.size() && digits < 19 && text[digits] >= '0' && text[digits] <= '9') {
    number = number * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return false;
  text.remove_prefix(digits);
  if (end == '\0') return text.empty();
  if (text.empty() || text.front() != end) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::string temporaryName(std::string_view machineTag, std::uint64_t processId, int attempt) {
  return std::string(kTemporaryPrefix) + std::string(machineTag) + '-' + std::to_string(processId) + '-' +
         std::to_string(attempt);
}

bool temporaryOfThisMachine(std::string_view name, std::string_view machineTag, std::uint64_t& processId) {
  if (!name.starts_with(kTemporaryPrefix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  // The extra character guarantees that front() below has something to read once the tag is
  // removed.
  if (name.size() < machineTag.size() + 1 || name.substr(0, machineTag.size()) != machineTag) return false;
  for (const char c : machineTag) {
    if (!isTagDigit(c)) return false;
  }
  name.remove_prefix(machineTag.size());
  if (name.front() != '-') return false;
  name.remove_prefix(1);
  std::uint64_t attempt = 0;
  // The first number must end at '-' and the second at the end of the name: "4711-0" gives process
  // 4711, while "4711-0x" is refused. `processId` may already be written when the result is false.
  return takeNumber(name, '-', processId) && takeNumber(name, '\0', attempt);
}

bool isStaleTemporary(std::string_view name, std::string_view machineTag, std::int64_t ageSeconds,
                      bool (*processRuns)(std::uint64_t processId)) {
  std::uint64_t processId = 0;
  // The order matters: the parse fills `processId` before processRuns sees it. An age of exactly
  // 600 seconds, or a negative one from a future timestamp, is not stale.
  return temporaryOfThisMachine(name, machineTag, processId) && ageSeconds > kStaleAfterSeconds &&
         !processRuns(processId);
}

std::string hashTag(std::string_view text) {
  // FNV-1a, 32 bits.
  std::uint32_t hash = 2166136261u;
  // The cast keeps bytes above 127 from being sign-extended into the upper bits, so the tag is the
  // same whether char is signed or not.
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string tag(8, '0');
  // Filled from the lowest four bits backwards, so leading zeros stay and the length is always
  // eight.
  for (int i = 7; i >= 0; --i, hash >>= 4) tag[static_cast<size_t>(i)] = kDigits[hash & 0xF];
  return tag;
}

std::optional<std::string> takeTemporaryName(const std::function<Creation(const std::string& name)>& create) {
  const std::string tag = machineTag();
  const std::uint64_t process = currentProcessId();
  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    const std::string name = temporaryName(tag, process, attempt);
    const Creation made = create(name);
    if (made == Creation::Made) return name;
    // Only a taken name is worth another attempt; a failure ends the loop at once.
    if (made == Creation::Failed) break;
  }
  return std::nullopt;
}

}  // namespace quillory
