// Splits arbitrary bytes into configuration lines: no line holds a NUL, a
// 0x1A, a CR or an LF, and the first seven normalise as documented.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config_lines.h"
#include "config/site_config.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool hasBlankAtAnEnd(std::string_view s) { return !s.empty() && (s.front() == ' ' || s.back() == ' '); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = quillory::configLines({reinterpret_cast<const char*>(data), size});
  for (const std::string& line : lines) check(line.find_first_of(std::string_view("\0\x1A\r\n", 4)) == std::string::npos);
  if (lines.size() < quillory::kConfigLineCount) return 0;
  const quillory::SiteConfig site = quillory::normaliseSiteConfig(lines);
  check(site.bulletinPath == lines[1]);
  check(site.usersPath.ends_with("\\MWORK\\USERS.DAT") && !hasBlankAtAnEnd(site.nameMode));
  for (const std::string* code : {&site.frameColor, &site.headingColor, &site.nameColor, &site.numberColor}) {
    check(code->size() <= 4 && !(code->size() > 0 && code->front() == ' '));
  }
  return 0;
}
