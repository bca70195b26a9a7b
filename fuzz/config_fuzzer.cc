// Reads and normalises a configuration from arbitrary bytes: the result is
// seven lines that obey the line rules, or a failure.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config_lines.h"
#include "config/site_config.h"
#include "files/run_failure.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool hasBlankAtAnEnd(std::string_view s) { return !s.empty() && (s.front() == ' ' || s.back() == ' '); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  quillory::ConfigLines lines;
  try {
    lines = quillory::readConfigLines([&] { return pos < size ? static_cast<int>(data[pos++]) : -1; });
  } catch (const quillory::RunFailure&) {
    return 0;
  }
  for (const std::string& line : lines) {
    check(line.find('\0') == std::string::npos && line.find('\x1A') == std::string::npos);
    // A CR stays in a line only right after a line feed that is text.
    for (std::size_t i = line.find('\r'); i != std::string::npos; i = line.find('\r', i + 1)) {
      check(i > 0 && line[i - 1] == '\n');
    }
  }
  const quillory::SiteConfig site = quillory::normaliseSiteConfig(lines);
  check(site.bulletinPath == lines[1]);
  check(site.usersPath.ends_with("\\MWORK\\USERS.DAT"));
  check(!hasBlankAtAnEnd(std::string_view(site.usersPath).substr(0, site.usersPath.size() - 16)));
  check(!hasBlankAtAnEnd(site.nameMode));
  for (char c : site.nameMode) check(c < 'a' || c > 'z');
  for (const std::string* code : {&site.frameColor, &site.headingColor, &site.nameColor, &site.numberColor}) {
    check(code->size() <= 4 && (code->empty() || code->front() != ' '));
  }
  return 0;
}
