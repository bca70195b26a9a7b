#include "config/site_config.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/colour_code.h"
#include "base/few_of_a_kind.h"
#include "base/shown_text.h"
#include "config/config_lines.h"
#include "files/dos_form.h"
#include "files/file_failure.h"

namespace quillory {
namespace {

constexpr size_t kColorCodeLength = 4;
constexpr std::string_view kReadByPosition =
    "; the first seven lines are read by position: is a line missing or added above it?";

std::string colorCode(std::string_view line) {
  return std::string(trimBlanks(line).substr(0, kColorCodeLength));
}

// A word of a line runs over letters and digits, so "EXCLUDED" and
// "EXCLUDE1" are other words than "EXCLUDE".
bool isWordByte(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9'); }

// Whether `line`, after its leading blanks, begins with `word` in any case;
// `rest` is what follows it.
bool beginsWithWord(std::string_view line, std::string_view word, std::string_view& rest) {
  line = withoutLeadingBlanks(line);
  if (line.size() < word.size() || !equalIgnoringAsciiCase(line.substr(0, word.size()), word)) return false;
  if (line.size() > word.size() && isWordByte(line[word.size()])) return false;
  rest = line.substr(word.size());
  return true;
}

// A slip of the configuration: the warning and its kind (what it says of
// the line), so that a file of many lines alike gives a few of each.
struct Reading {
  SiteConfig site;
  std::vector<std::string> kinds;
};

void warn(Reading& reading, size_t number, std::string_view line, std::string_view why) {
  reading.site.warnings.push_back("line " + std::to_string(number) + " of the configuration, \"" +
                                  shownCp437Text(cutWhenOverlong(line)) + "\", " + std::string(why));
  reading.kinds.emplace_back(why);
}

// "EXCLUDE", a blank, then the name (trimmed); a line of another form that
// begins with the word is ignored, with a warning.
void readExcludeLine(Reading& reading, size_t number, std::string_view line, std::string_view rest) {
  if (rest.empty() || rest.front() != ' ' || trimBlanks(rest).empty()) {
    warn(reading, number, line, "is ignored: EXCLUDE needs a blank, then a name");
    return;
  }
  reading.site.excludedNames.emplace_back(trimBlanks(rest));
  reading.site.excludedLines.push_back(number);
}

// "DRIVE", blanks, a letter and a colon, blanks, then the host path (trimmed).
void readDriveLine(Reading& reading, size_t number, std::string_view line, std::string_view rest) {
  const std::string_view afterWord = withoutLeadingBlanks(rest);
  const bool valid = !rest.empty() && rest.front() == ' ' && afterWord.size() >= 3 && hasDrivePrefix(afterWord) &&
                     afterWord[2] == ' ' && !trimBlanks(afterWord.substr(2)).empty();
  if (!valid) {
    warn(reading, number, line,
         "is ignored: DRIVE needs a blank, a drive letter and a colon, a blank, then a host path");
    return;
  }
  std::string& root = reading.site.drives[static_cast<size_t>(lowerAscii(afterWord[0]) - 'a')];
  if (!root.empty()) {
    warn(reading, number, line, "is ignored: an earlier line maps the same drive");
    return;
  }
  root = trimBlanks(afterWord.substr(2));
  reading.site.driveLines[static_cast<size_t>(lowerAscii(afterWord[0]) - 'a')] = number;
}

// Line 3 that holds ALIAS within something else is almost surely meant to be it.
void checkNameMode(Reading& reading, std::string_view line) {
  const std::string& mode = reading.site.nameMode;
  if (mode == "ALIAS" || mode.find("ALIAS") == std::string::npos) return;
  warn(reading, 3, line, "is not ALIAS alone: users are listed by their full names");
}

bool isColourCode(std::string_view code) { return code.size() == kColourCodeSize && beginsColourCode(code); }

void checkColourCode(Reading& reading, size_t number, std::string_view code) {
  if (code.empty() || isColourCode(code)) return;
  warn(reading, number, code, "is not a colour code (@X and two hexadecimal digits); it is written as it is");
}

// An empty colour line: what goes without a colour code, and, for a colour
// of the data rows, the four blanks its field holds there.
std::string emptyColour(size_t number) {
  static constexpr std::string_view kColours[] = {"the frame pieces", "the column headings", "the user names",
                                                  "the numbers"};
  return "is empty: no colour code is written in front of " + std::string(kColours[number - 4]) +
         (number == 5 ? "" : ", and every data row has four blanks in its place");
}

// Whether `line`, after its leading blanks, begins with `keyword` as a word
// of its own: followed by a blank or the end (so a bulletin EXCLUDE.BBS is none).
bool beginsWithKeyword(std::string_view line, std::string_view keyword) {
  line = withoutLeadingBlanks(line);
  return line.size() >= keyword.size() && equalIgnoringAsciiCase(line.substr(0, keyword.size()), keyword) &&
         (line.size() == keyword.size() || line[keyword.size()] == ' ');
}

bool isColourCodeLine(std::string_view line) {
  const std::string_view value = trimBlanks(line);
  return value.size() == kColourCodeSize && beginsColourCode(value);
}

// What a line of the seven would be if it were another's: "a colour code",
// "ALIAS", "an EXCLUDE line"; empty when it looks like its own.
std::string_view lookOfAnother(size_t number, std::string_view line) {
  if (beginsWithKeyword(line, "EXCLUDE")) return "an EXCLUDE line";
  if (beginsWithKeyword(line, "DRIVE")) return "a DRIVE line";
  if (number <= 3 && isColourCodeLine(line)) return "a colour code";
  if (number >= 4 && equalIgnoringAsciiCase(trimBlanks(line), "ALIAS")) return "ALIAS";
  return {};
}

// The first seven lines are read by position: one that looks like another
// line's is most likely there because a line is missing or added above it.
// Those that show it for sure (all but a keyword line as line 1, 2 or 3)
// make the run write nothing.
void checkFirstSeven(Reading& reading, const std::vector<std::string>& lines) {
  static constexpr std::string_view kBelongs[] = {"the board's directory", "the bulletin's path",
                                                  "the name mode (ALIAS)", "a colour code"};
  for (size_t number = 1; number <= kConfigLineCount; ++number) {
    const std::string_view look = lookOfAnother(number, lines[number - 1]);
    if (look.empty()) continue;
    warn(reading, number, lines[number - 1],
         "is " + std::string(look) + ", where " + std::string(kBelongs[std::min<size_t>(number, 4) - 1]) +
             " belongs" + std::string(kReadByPosition));
    const bool keywordOnTop = number <= 3 && look != "a colour code";
    if (!keywordOnTop) reading.site.shiftedLines.push_back(number);
  }
}

bool isShifted(const SiteConfig& site, size_t number) {
  return std::find(site.shiftedLines.begin(), site.shiftedLines.end(), number) != site.shiftedLines.end();
}

// Lines 4 to 7 hold the colour codes. One that holds none while line 8
// holds one has moved the colours down a line (a blank line or a note
// among them): that run would write every data row wider, and writes
// nothing. An empty colour line alone is written as it is, with a warning.
void checkColourLines(Reading& reading, const std::vector<std::string>& lines) {
  const bool colourBelow = lines.size() > kConfigLineCount && isColourCodeLine(lines[kConfigLineCount]);
  for (size_t number = 4; number <= kConfigLineCount; ++number) {
    if (isShifted(reading.site, number)) continue;
    const std::string& line = lines[number - 1];
    const std::string code = colorCode(line);
    if (colourBelow && !isColourCode(code)) {
      warn(reading, number, line,
           std::string(code.empty() ? "is empty" : "is no colour code") +
               ", where a colour code belongs, and line 8 is one" + std::string(kReadByPosition));
      reading.site.shiftedLines.push_back(number);
    } else if (code.empty()) {
      warn(reading, number, line, emptyColour(number));
    }
  }
}

// A note whose first word is a keyword with letters run on (EXCLUDESysop,
// excludeguest), in any case, as keywords are read in any case.
bool runsOnFrom(std::string_view word, std::string_view keyword) {
  return word.size() > keyword.size() && equalIgnoringAsciiCase(word.substr(0, keyword.size()), keyword);
}

// "line 1 of the configuration begins with C:, which no DRIVE line maps
// (line 8 maps D:)": the path is then looked up with its drive dropped.
void checkDriveLetters(Reading& reading, const std::vector<std::string>& lines) {
  const SiteConfig& site = reading.site;
  std::string mapped;
  for (size_t drive = 0; drive < site.drives.size(); ++drive) {
    if (site.drives[drive].empty()) continue;
    mapped += std::string(mapped.empty() ? "" : ", ") + "line " + std::to_string(site.driveLines[drive]) +
              " maps " + static_cast<char>('A' + drive) + ":";
  }
  if (mapped.empty() || !kUnmappedDrivesAreDropped) return;
  const std::string_view paths[] = {trimBlanks(lines[0]), lines[1]};
  for (size_t i = 0; i < 2; ++i) {
    const std::string_view path = paths[i];
    if (!hasDrivePrefix(path) || !driveRootOf(site, path).empty()) continue;
    const char letter = static_cast<char>(lowerAscii(path[0]) - 'a' + 'A');
    reading.site.warnings.push_back("line " + std::to_string(i + 1) + " of the configuration begins with " + letter +
                                    ":, which no DRIVE line maps (" + mapped + "); it is looked up without it");
    reading.kinds.emplace_back("unmapped drive");
  }
}

// The first word of a note for the warnings below: the run of ASCII letters
// and digits at the line's first byte that is neither a space nor a tab.
std::string_view firstWordOf(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = start;
  while (end < line.size() && isWordByte(line[end])) ++end;
  return line.substr(start, end - start);
}

// Whether `word` is one edit from `keyword` (upper case), ignoring case: one
// letter changed, added or removed, or two neighbouring letters swapped.
bool oneEditFrom(std::string_view word, std::string_view keyword) {
  const std::string upper = upperCaseAscii(word);
  const std::string_view a = upper;
  if (a == keyword) return false;
  if (a.size() == keyword.size()) {
    size_t first = 0;
    while (a[first] == keyword[first]) ++first;
    if (a.substr(first + 1) == keyword.substr(first + 1)) return true;
    return first + 1 < a.size() && a[first] == keyword[first + 1] && a[first + 1] == keyword[first] &&
           a.substr(first + 2) == keyword.substr(first + 2);
  }
  const std::string_view shorter = a.size() < keyword.size() ? a : keyword;
  const std::string_view longer = a.size() < keyword.size() ? keyword : a;
  if (longer.size() != shorter.size() + 1) return false;
  size_t first = 0;
  while (first < shorter.size() && shorter[first] == longer[first]) ++first;
  return shorter.substr(first) == longer.substr(first + 1);
}

// What a line of the first seven looks like: a colour code or ALIAS.
bool looksLikeAValueLine(std::string_view line) {
  const std::string_view value = trimBlanks(line);
  return (value.size() == kColourCodeSize && beginsColourCode(value)) || equalIgnoringAsciiCase(value, "ALIAS");
}

// A note that the sysop most likely meant as something else: a keyword
// misspelt or behind a tab, or a value that slipped below the seventh line.
void checkNote(Reading& reading, size_t number, std::string_view line) {
  const std::string_view word = firstWordOf(line);
  for (const std::string_view keyword : {std::string_view("EXCLUDE"), std::string_view("DRIVE")}) {
    if (word.empty()) break;
    if (equalIgnoringAsciiCase(word, keyword)) {
      warn(reading, number, line, "is read as a note; a tab is not a blank: begin the line with the word or with spaces");
      return;
    }
    if (oneEditFrom(word, keyword)) {
      warn(reading, number, line, "is read as a note; did you mean " + std::string(keyword) + "?");
      return;
    }
    if (runsOnFrom(word, keyword)) {
      warn(reading, number, line, "is read as a note; put a blank after " + std::string(keyword));
      return;
    }
  }
  if (looksLikeAValueLine(line)) {
    warn(reading, number, line, "is read as a note" + std::string(kReadByPosition));
  }
}

}  // namespace

SiteConfig normaliseSiteConfig(const std::vector<std::string>& lines) {
  Reading reading;
  SiteConfig& site = reading.site;
  site.usersPath = std::string(trimBlanks(lines[0])) + "\\MWORK\\USERS.DAT";
  site.bulletinPath = lines[1];
  site.nameMode = upperCaseAscii(trimBlanks(lines[2]));
  site.frameColor = colorCode(lines[3]);
  site.headingColor = colorCode(lines[4]);
  site.nameColor = colorCode(lines[5]);
  site.numberColor = colorCode(lines[6]);
  checkFirstSeven(reading, lines);
  checkColourLines(reading, lines);
  checkNameMode(reading, trimBlanks(lines[2]));
  const std::string* codes[] = {&site.frameColor, &site.headingColor, &site.nameColor, &site.numberColor};
  for (size_t i = 0; i < 4; ++i) {
    if (!isShifted(site, i + 4)) checkColourCode(reading, i + 4, *codes[i]);
  }
  for (size_t i = kConfigLineCount; i < lines.size(); ++i) {
    std::string_view rest;
    if (beginsWithWord(lines[i], "EXCLUDE", rest)) {
      readExcludeLine(reading, i + 1, lines[i], rest);
    } else if (beginsWithWord(lines[i], "DRIVE", rest)) {
      readDriveLine(reading, i + 1, lines[i], rest);
    } else {
      checkNote(reading, i + 1, lines[i]);
    }
  }
  checkDriveLetters(reading, lines);
  site.warnings = fewOfEachKind(site.warnings, reading.kinds);
  return std::move(site);
}

std::string_view driveRootOf(const SiteConfig& site, std::string_view configuredPath) {
  if (!hasDrivePrefix(configuredPath)) return {};
  return site.drives[static_cast<size_t>(lowerAscii(configuredPath[0]) - 'a')];
}

BoardPath boardPathOf(const SiteConfig& site, std::string_view configuredPath) {
  return {std::string(configuredPath), std::string(driveRootOf(site, configuredPath))};
}

bool looksLikeUtf16(std::string_view bytes) {
  std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
  // Big-endian text stops at the NUL in front of its CR: that NUL is the line end's.
  if (line.size() % 2 == 1 && line.back() == '\0') line.remove_suffix(1);
  constexpr size_t kFewestBytes = 4;  // two characters
  if (line.size() < kFewestBytes || line.size() % 2 != 0) return false;
  for (const size_t zero : {size_t{0}, size_t{1}}) {  // which byte of each pair is the NUL
    bool every = true;
    for (size_t at = 0; at < line.size() && every; at += 2) every = line[at + zero] == '\0' && line[at + 1 - zero] != '\0';
    if (every) return true;
  }
  return false;
}

SiteConfig loadSiteConfig(const FileContents& file, std::string_view configPath) {
  // Notepad's "Unicode": every other byte a NUL, which the line rules would drop.
  if (file.bytes.starts_with("\xFF\xFE") || file.bytes.starts_with("\xFE\xFF")) {
    failOnFile("cannot read the configuration", file.hostPath, configPath,
               "is UTF-16 text; save it as plain text (ANSI or UTF-8)", file.pathOrigin);
  }
  const std::vector<std::string> lines = configLines(file.bytes);
  if (lines.size() < kConfigLineCount) {
    failOnFile("cannot read the configuration", file.hostPath, configPath,
               "has " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") + "; it needs " +
                   std::to_string(kConfigLineCount),
               file.pathOrigin);
  }
  SiteConfig site = normaliseSiteConfig(lines);
  // Its NULs dropped, UTF-16 without a mark reads as its ASCII; what else it holds is not text of the board's.
  if (looksLikeUtf16(file.bytes)) {
    site.looksUtf16 = true;
    site.warnings.insert(site.warnings.begin(),
                         "the configuration looks like UTF-16 text without a byte-order mark (a NUL at every other "
                         "byte of its first line): its ASCII text is read, any other character is not; save it as "
                         "plain text (ANSI or UTF-8)");
  }
  return site;
}

}  // namespace quillory
