/*
 * Checks how the lines of a configuration become paths, codes, excluded names, drive mappings and
 * warnings. withLine builds a full set of seven lines with one replaced, and withNotes puts
 * further lines after those seven, so a case states just the part it is about. Most tests walk a
 * table of inputs and expected results, normalising a fresh set of lines for each entry. Warnings
 * are compared as whole lists, so an extra one, a missing one or a changed order fails as surely
 * as wrong wording.
 */
#include "config/site_config.h"

#include <gtest/gtest.h>

#include "base/ascii.h"

namespace quillory {
namespace {

std::vector<std::string> withLine(size_t index, std::string text) {
  std::vector<std::string> lines{"C:\\BBS", "C:\\BBS\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"};
  lines[index] = std::move(text);
  return lines;
}

// Blanks are trimmed but a tab is kept as part of the path. The suffix is appended whatever the
// directory ends in, so "C:\BBS\" gives two backslashes in a row and an empty line gives the
// suffix alone.
TEST(SiteConfigTest, UsersPathIsTheTrimmedDirectoryAndMworkUsersDat) {
  const struct {
    std::string line;
    std::string usersPath;
  } cases[] = {
      {"  C:\\BBS  ", "C:\\BBS\\MWORK\\USERS.DAT"},
      {"C:\\BBS\\", "C:\\BBS\\\\MWORK\\USERS.DAT"},
      {"", "\\MWORK\\USERS.DAT"},
      {"\tc:\\bbs", "\tc:\\bbs\\MWORK\\USERS.DAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normaliseSiteConfig(withLine(0, c.line)).usersPath, c.usersPath) << c.line;
  }
}

TEST(SiteConfigTest, BulletinPathIsKeptExactly) {
  EXPECT_EQ(normaliseSiteConfig(withLine(1, "  top15.bbs  ")).bulletinPath, "  top15.bbs  ");
}

// Upper-casing touches ASCII letters alone: in "\x84lias" the byte 0x84 stays as it is while
// "lias" becomes "LIAS". A leading tab survives the trim, so "\tALIAS" does not become "ALIAS".
TEST(SiteConfigTest, NameModeIsTrimmedAndUpperCased) {
  const struct {
    std::string line;
    std::string nameMode;
  } cases[] = {
      {"alias", "ALIAS"},   {"  Alias  ", "ALIAS"}, {"Aliases", "ALIASES"}, {"ALIAS.", "ALIAS."},
      {"\tALIAS", "\tALIAS"}, {"", ""},             {"\x84lias", "\x84LIAS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normaliseSiteConfig(withLine(2, c.line)).nameMode, c.nameMode) << c.line;
  }
}

// The order matters: "   abc" is trimmed first and keeps all of "abc", where cutting to four bytes
// first would leave just "a". Case is kept, so "@x0f" stays in lower case.
TEST(SiteConfigTest, ColourCodesAreTrimmedThenCutToFour) {
  const struct {
    std::string line;
    std::string code;
  } cases[] = {
      {"@X0F", "@X0F"}, {"@X0Fmore", "@X0F"}, {"   abc", "abc"}, {"", ""}, {"  @X1E  ", "@X1E"}, {"@x0f", "@x0f"},
  };
  for (const auto& c : cases) {
    for (size_t line = 3; line < 7; ++line) {
      const SiteConfig site = normaliseSiteConfig(withLine(line, c.line));
      // The order here must follow the order of the lines, because `codes[line - 3]` picks the
      // field that the replaced line should have filled.
      const std::string codes[] = {site.frameColor, site.headingColor, site.nameColor, site.numberColor};
      EXPECT_EQ(codes[line - 3], c.code) << "line " << line + 1 << ": " << c.line;
    }
  }
}

// The keyword may have blanks before it and be in any case, but it needs a blank and then a name
// after it. A tab serves as neither the leading nor the separating blank.
TEST(SiteConfigTest, ExcludeLinesAfterTheSeventh) {
  const struct {
    std::string line;
    std::vector<std::string> names;
  } cases[] = {
      {"EXCLUDE The Sysop", {"The Sysop"}},
      {"exclude guest", {"guest"}},
      {"  ExClUdE   Test User  ", {"Test User"}},
      {"EXCLUDE", {}},
      {"EXCLUDE    ", {}},
      {"EXCLUDEguest", {}},
      {"EXCLUDE\tguest", {}},
      {"a note about EXCLUDE guest", {}},
      {"\tEXCLUDE guest", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = withLine(0, "C:\\BBS");
    lines.push_back(c.line);
    EXPECT_EQ(normaliseSiteConfig(lines).excludedNames, c.names) << c.line;
  }
  // Line 7 is a colour code, whatever it says; several lines may follow.
  std::vector<std::string> lines = withLine(6, "EXCLUDE a");
  lines.insert(lines.end(), {"EXCLUDE b", "note", "EXCLUDE c"});
  EXPECT_EQ(normaliseSiteConfig(lines).excludedNames, (std::vector<std::string>{"b", "c"}));
}

std::vector<std::string> withNotes(std::vector<std::string> notes) {
  std::vector<std::string> lines = withLine(0, "C:\\BBS");
  lines.insert(lines.end(), notes.begin(), notes.end());
  return lines;
}

TEST(SiteConfigTest, DriveLinesMapDriveLetters) {
  const SiteConfig site = normaliseSiteConfig(withNotes({"DRIVE C: /home/sysop/dos", "  drive d:   relative/d  ",
                                                         "DRIVE c: /elsewhere", "Drivers are loaded at boot"}));
  EXPECT_EQ(site.drives['c' - 'a'], "/home/sysop/dos");
  EXPECT_EQ(site.drives['d' - 'a'], "relative/d");
  EXPECT_EQ(site.drives['e' - 'a'], "");
  // A note whose first word runs on from a keyword, in any case, is warned of.
  EXPECT_EQ(site.warnings, (std::vector<std::string>{"line 10 of the configuration, \"DRIVE c: /elsewhere\", is "
                                                     "ignored: an earlier line maps the same drive",
                                                     "line 11 of the configuration, \"Drivers are loaded at boot\", is "
                                                     "read as a note; put a blank after DRIVE"}));
  const struct {
    std::string path;
    std::string root;
  } cases[] = {
      {"C:\\BBS", "/home/sysop/dos"}, {"c:BBS", "/home/sysop/dos"}, {"D:\\X", "relative/d"},
      {"E:\\BBS", ""},             {" C:\\BBS", ""},               {"BBS", ""},
  };
  // A path needs just the letter and colon to match, as "c:BBS" shows, but they must come first: "
  // C:\BBS" finds nothing because the lookup does not skip blanks.
  for (const auto& c : cases) EXPECT_EQ(driveRootOf(site, c.path), c.root) << c.path;
}

// What the sysop hears of at once: each slip is one warning, and the lines
// that are fine give none.
TEST(SiteConfigTest, WarningsForSlips) {
  const std::string excludeWhy = "is ignored: EXCLUDE needs a blank, then a name";
  const std::string driveWhy = "is ignored: DRIVE needs a blank, a drive letter and a colon, a blank, then a host path";
  const struct {
    std::vector<std::string> lines;  // line 3, lines 4 to 7, then the notes
    std::vector<std::string> warnings;
  } cases[] = {
      {{"alias", "@X09", "@X0e", "@x0B", "@X0F", "EXCLUDE Bob", "DRIVE C: /x", "a note", "INCLUDE x", "ARRIVE",
        "# EXCLUDE x", "\x8EXCLUDE x"},
       {}},
      // An empty colour code alone is written as it is; a keyword with its blank forgotten, in any case, is a note.
      {{"", "@X09", "@X0E", "@X0B", "", "EXCLUDE Bob", "excludeguest", "driveboard", "EXCLUDEguest"},
       {"line 7 of the configuration, \"\", is empty: no colour code is written in front of the numbers, and every "
        "data row has four blanks in its place",
        "line 9 of the configuration, \"excludeguest\", is read as a note; put a blank after EXCLUDE",
        "line 10 of the configuration, \"driveboard\", is read as a note; put a blank after DRIVE",
        "line 11 of the configuration, \"EXCLUDEguest\", is read as a note; put a blank after EXCLUDE"}},
      {{"", "@X09", "@X0E", "@X0B", "@X0F", "EXCLUDE:Bob", "EXCLUDE=Bob", "EXCLUDE\tBob", "EXCLUDE", "  exclude   "},
       {"line 8 of the configuration, \"EXCLUDE:Bob\", " + excludeWhy,
        "line 9 of the configuration, \"EXCLUDE=Bob\", " + excludeWhy,
        "line 10 of the configuration, \"EXCLUDE?Bob\", " + excludeWhy,
        "line 11 of the configuration, \"EXCLUDE\", " + excludeWhy,
        "line 12 of the configuration, \"  exclude   \", " + excludeWhy}},
      {{"", "@X09", "@X0E", "@X0B", "@X0F", "DRIVE C /x", "DRIVE CC: /x", "DRIVE C:", "DRIVE 1: /x"},
       {"line 8 of the configuration, \"DRIVE C /x\", " + driveWhy,
        "line 9 of the configuration, \"DRIVE CC: /x\", " + driveWhy,
        "line 10 of the configuration, \"DRIVE C:\", " + driveWhy,
        "line 11 of the configuration, \"DRIVE 1: /x\", " + driveWhy}},
      {{"  Aliases ", "@X09", "@X0E", "@X0B", "@X0F"},
       {"line 3 of the configuration, \"Aliases\", is not ALIAS alone: users are listed by their full names"}},
      {{"by alias", "@X09", "@X0E", "@X0B", "@X0F"},
       {"line 3 of the configuration, \"by alias\", is not ALIAS alone: users are listed by their full names"}},
      {{"", "@Z09", "X0E", "@X0G", "@X0Fmore"},
       {"line 4 of the configuration, \"@Z09\", is not a colour code (@X and two hexadecimal digits); it is "
        "written as it is",
        "line 5 of the configuration, \"X0E\", is not a colour code (@X and two hexadecimal digits); it is "
        "written as it is",
        "line 6 of the configuration, \"@X0G\", is not a colour code (@X and two hexadecimal digits); it is "
        "written as it is"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines{"C:\\BBS", "TOP15.BBS"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(normaliseSiteConfig(lines).warnings, c.warnings) << c.lines[0];
  }
}

// Notes that were most likely meant as something else: one edit from a
// keyword, a keyword behind a tab, a value below the seventh line.
TEST(SiteConfigTest, WarningsForNotesMeantAsSomethingElse) {
  // A tab before the keyword gives this advice even when a blank precedes the tab.
  const std::string tab = "is read as a note; a tab is not a blank: begin the line with the word or with spaces";
  const std::string shifted =
      "is read as a note; the first seven lines are read by position: is a line missing or added above it?";
  // One edit is a letter added, dropped or changed, or two neighbours swapped, as in "EXLCUDE" and
  // "DIRVE". INCLUDE and ARRIVE are two edits from a keyword and stay silent. "@X0FF" is silent as
  // well, because a note is not cut to four bytes before it is compared with a colour code.
  const struct {
    std::string line;
    std::string why;  // empty for none
  } cases[] = {
      {"EXLCUDE Sysop", "is read as a note; did you mean EXCLUDE?"},
      {"EXCLUDES Sysop", "is read as a note; did you mean EXCLUDE?"},
      {"EXCLUDED Bob", "is read as a note; did you mean EXCLUDE?"},
      {"EXCLUDE1 x", "is read as a note; did you mean EXCLUDE?"},
      {"  xclude Bob", "is read as a note; did you mean EXCLUDE?"},
      {"EXCLUDF", "is read as a note; did you mean EXCLUDE?"},
      {"DIRVE C: /x", "is read as a note; did you mean DRIVE?"},
      {"drives", "is read as a note; did you mean DRIVE?"},
      {"RIVE", "is read as a note; did you mean DRIVE?"},
      {"\tDRIVE C: /x", tab},
      {"\tEXCLUDE guest", tab},
      {" \texclude guest", tab},
      {"@X0F", shifted},
      {"  @x0a  ", shifted},
      {"alias", shifted},
      {"ALIAS", shifted},
      {"INCLUDE x", ""},
      {"ARRIVE", ""},
      {"EXCLUSION", ""},
      {"DR", ""},
      {"#EXLCUDE x", ""},
      {"@X0FF", ""},
      {"ALIASES", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines{"C:\\BBS", "TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A", c.line};
    // The quoted text goes through printable, which shows a tab as "?", while the blanks around a
    // note are kept in the quotation.
    const std::vector<std::string> expected =
        c.why.empty() ? std::vector<std::string>{}
                      : std::vector<std::string>{"line 8 of the configuration, \"" + printable(c.line) + "\", " + c.why};
    EXPECT_EQ(normaliseSiteConfig(lines).warnings, expected) << c.line;
  }
}

}  // namespace
}  // namespace quillory
