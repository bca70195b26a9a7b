#include "config/config_lines.h"

namespace quillory {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::vector<std::string> configLines(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> lines;
  std::string line;
  bool inLine = false;      // bytes of a line not yet ended have been seen
  bool afterCr = false;     // the last byte kept was a line-ending CR
  for (const char c : bytes) {
    if (c == '\0') continue;
    if (c == '\x1A') break;
    if (c == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      inLine = false;
      continue;
    }
    line.push_back(c);
    inLine = true;
  }
  if (inLine) lines.push_back(std::move(line));
  return lines;
}

}  // namespace quillory
