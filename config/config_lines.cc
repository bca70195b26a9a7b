#include "config/config_lines.h"

#include <optional>
#include <utility>

#include "files/run_failure.h"

namespace quillory {
namespace {

constexpr int kEnd = -1;
constexpr int kNone = -2;

// The file's bytes with NULs dropped and everything from 0x1A on cut off,
// with room to put one byte back.
struct ConfigBytes {
  const std::function<int()>& source;
  int pushedBack = kNone;
  bool ended = false;

  int next() {
    if (pushedBack != kNone) return std::exchange(pushedBack, kNone);
    while (!ended) {
      const int c = source();
      if (c == 0x00) continue;
      if (c == kEnd || c == 0x1A) break;
      return c;
    }
    ended = true;
    return kEnd;
  }
};

std::optional<std::string> readLine(ConfigBytes& bytes) {
  int c = bytes.next();
  if (c == kEnd) return std::nullopt;
  std::string line;
  bool afterTextLineFeed = false;
  for (; c != kEnd; c = bytes.next()) {
    if (c == '\r' && !afterTextLineFeed) {
      const int following = bytes.next();
      if (following != '\n' && following != kEnd) bytes.pushedBack = following;
      break;
    }
    afterTextLineFeed = c == '\n';
    line.push_back(static_cast<char>(c));
  }
  return line;
}

}  // namespace

ConfigLines readConfigLines(const std::function<int()>& nextByte) {
  ConfigBytes bytes{nextByte};
  ConfigLines lines;
  for (std::string& line : lines) {
    std::optional<std::string> read = readLine(bytes);
    if (!read) throw RunFailure();
    line = std::move(*read);
  }
  return lines;
}

}  // namespace quillory
