#include "config/site_config.h"

#include "files/input_file.h"

namespace quillory {
namespace {

constexpr size_t kColorCodeLength = 4;

std::string colorCode(std::string_view line) {
  return std::string(trimBlanks(line).substr(0, kColorCodeLength));
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string upperCaseAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return upper;
}

SiteConfig normaliseSiteConfig(const ConfigLines& lines) {
  SiteConfig site;
  site.usersPath = std::string(trimBlanks(lines[0])) + "\\MWORK\\USERS.DAT";
  site.bulletinPath = lines[1];
  site.nameMode = upperCaseAscii(trimBlanks(lines[2]));
  site.frameColor = colorCode(lines[3]);
  site.headingColor = colorCode(lines[4]);
  site.nameColor = colorCode(lines[5]);
  site.numberColor = colorCode(lines[6]);
  return site;
}

SiteConfig loadSiteConfig(std::string_view configPath) {
  InputFile file = openForReading(configPath);
  const ConfigLines lines = readConfigLines([&file] { return readByte(file); });
  closeFile(file);
  return normaliseSiteConfig(lines);
}

}  // namespace quillory
