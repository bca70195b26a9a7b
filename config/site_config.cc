#include "config/site_config.h"

#include <optional>

#include "base/ascii.h"
#include "config/config_lines.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

constexpr size_t kColorCodeLength = 4;

std::string colorCode(std::string_view line) {
  return std::string(trimBlanks(line).substr(0, kColorCodeLength));
}

// "EXCLUDE" in any case after leading blanks, at least one blank, then the
// name; nothing for any other line or a name that is all blanks.
std::optional<std::string> excludedName(std::string_view line) {
  constexpr std::string_view kWord = "EXCLUDE";
  line = trimBlanks(line);
  if (line.size() <= kWord.size() || !equalIgnoringAsciiCase(line.substr(0, kWord.size()), kWord) ||
      line[kWord.size()] != ' ') {
    return std::nullopt;
  }
  return std::string(trimBlanks(line.substr(kWord.size())));
}

}  // namespace

SiteConfig normaliseSiteConfig(const std::vector<std::string>& lines) {
  SiteConfig site;
  site.usersPath = std::string(trimBlanks(lines[0])) + "\\MWORK\\USERS.DAT";
  site.bulletinPath = lines[1];
  site.nameMode = upperCaseAscii(trimBlanks(lines[2]));
  site.frameColor = colorCode(lines[3]);
  site.headingColor = colorCode(lines[4]);
  site.nameColor = colorCode(lines[5]);
  site.numberColor = colorCode(lines[6]);
  for (size_t i = kConfigLineCount; i < lines.size(); ++i) {
    if (std::optional<std::string> name = excludedName(lines[i])) site.excludedNames.push_back(std::move(*name));
  }
  return site;
}

SiteConfig loadSiteConfig(const FileContents& file, std::string_view configPath) {
  const std::vector<std::string> lines = configLines(file.bytes);
  if (lines.size() < kConfigLineCount) {
    failOnFile("cannot read the configuration", file.hostPath, configPath,
               "has " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + "; it needs " +
                   std::to_string(kConfigLineCount));
  }
  return normaliseSiteConfig(lines);
}

}  // namespace quillory
