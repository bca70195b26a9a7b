#include "config/site_config.h"


#include "base/ascii.h"
#include "base/colour_code.h"
#include "config/config_lines.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

constexpr size_t kColorCodeLength = 4;

std::string colorCode(std::string_view line) {
  return std::string(trimBlanks(line).substr(0, kColorCodeLength));
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A word of a line runs over letters and digits, so "EXCLUDED" and
// "EXCLUDE1" are other words than "EXCLUDE".
bool isWordByte(char c) { return isLetter(c) || (c >= '0' && c <= '9'); }

// Whether `line`, after its leading blanks, begins with `word` in any case;
// `rest` is what follows it.
bool beginsWithWord(std::string_view line, std::string_view word, std::string_view& rest) {
  line = withoutLeadingBlanks(line);
  if (line.size() < word.size() || !equalIgnoringAsciiCase(line.substr(0, word.size()), word)) return false;
  if (line.size() > word.size() && isWordByte(line[word.size()])) return false;
  rest = line.substr(word.size());
  return true;
}

std::string lineWarning(size_t number, std::string_view line, std::string_view why) {
  return "line " + std::to_string(number) + " of the configuration, \"" + shownConfiguredPath(line) + "\", " +
         std::string(why);
}

// "EXCLUDE", a blank, then the name (trimmed); a line of another form that
// begins with the word is ignored, with a warning.
void readExcludeLine(SiteConfig& site, size_t number, std::string_view line, std::string_view rest) {
  if (rest.empty() || rest.front() != ' ' || trimBlanks(rest).empty()) {
    site.warnings.push_back(lineWarning(number, line, "is ignored: EXCLUDE needs a blank, then a name"));
    return;
  }
  site.excludedNames.emplace_back(trimBlanks(rest));
  site.excludedLines.push_back(number);
}

// "DRIVE", blanks, a letter and a colon, blanks, then the host path (trimmed).
void readDriveLine(SiteConfig& site, size_t number, std::string_view line, std::string_view rest) {
  const std::string_view afterWord = withoutLeadingBlanks(rest);
  const bool valid = !rest.empty() && rest.front() == ' ' && afterWord.size() >= 3 && isLetter(afterWord[0]) &&
                     afterWord[1] == ':' && afterWord[2] == ' ' && !trimBlanks(afterWord.substr(2)).empty();
  if (!valid) {
    site.warnings.push_back(lineWarning(
        number, line, "is ignored: DRIVE needs a blank, a drive letter and a colon, a blank, then a host path"));
    return;
  }
  std::string& root = site.drives[static_cast<size_t>(lowerAscii(afterWord[0]) - 'a')];
  if (!root.empty()) {
    site.warnings.push_back(lineWarning(number, line, "is ignored: an earlier line maps the same drive"));
    return;
  }
  root = trimBlanks(afterWord.substr(2));
}

// Line 3 that holds ALIAS within something else is almost surely meant to be it.
void checkNameMode(SiteConfig& site, std::string_view line) {
  if (site.nameMode == "ALIAS" || site.nameMode.find("ALIAS") == std::string::npos) return;
  site.warnings.push_back(lineWarning(3, line, "is not ALIAS alone: users are listed by their full names"));
}

void checkColourCode(SiteConfig& site, size_t number, std::string_view code) {
  const bool colour = code.size() == kColourCodeSize && beginsColourCode(code);
  if (code.empty() || colour) return;
  site.warnings.push_back(
      lineWarning(number, code, "is not a colour code (@X and two hexadecimal digits); it is written as it is"));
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
  checkNameMode(site, trimBlanks(lines[2]));
  const std::string* codes[] = {&site.frameColor, &site.headingColor, &site.nameColor, &site.numberColor};
  for (size_t i = 0; i < 4; ++i) checkColourCode(site, i + 4, *codes[i]);
  for (size_t i = kConfigLineCount; i < lines.size(); ++i) {
    std::string_view rest;
    if (beginsWithWord(lines[i], "EXCLUDE", rest)) readExcludeLine(site, i + 1, lines[i], rest);
    if (beginsWithWord(lines[i], "DRIVE", rest)) readDriveLine(site, i + 1, lines[i], rest);
  }
  return site;
}

std::string_view driveRootOf(const SiteConfig& site, std::string_view configuredPath) {
  if (configuredPath.size() < 2 || !isLetter(configuredPath[0]) || configuredPath[1] != ':') return {};
  return site.drives[static_cast<size_t>(lowerAscii(configuredPath[0]) - 'a')];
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
