#include "config/site_config.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

std::vector<std::string> withLine(size_t index, std::string text) {
  std::vector<std::string> lines{"C:\\BBS", "C:\\BBS\\TOP15.BBS", "", "@X09", "@X0E", "@X0B", "@X0A"};
  lines[index] = std::move(text);
  return lines;
}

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
      const std::string codes[] = {site.frameColor, site.headingColor, site.nameColor, site.numberColor};
      EXPECT_EQ(codes[line - 3], c.code) << "line " << line + 1 << ": " << c.line;
    }
  }
}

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

}  // namespace
}  // namespace quillory
