#pragma once

#include <string>
#include <string_view>

#include "config/config_lines.h"

namespace quillory {

// The seven configuration values, normalised; CP437 bytes throughout.
struct SiteConfig {
  std::string usersPath;     // line 1 trimmed, then "\MWORK\USERS.DAT"
  std::string bulletinPath;  // line 2 exactly as read
  std::string nameMode;      // line 3 trimmed and upper-cased; "ALIAS" lists aliases
  std::string frameColor;    // lines 4 to 7: trimmed, then cut to 4 bytes
  std::string headingColor;
  std::string nameColor;
  std::string numberColor;
};

// Blanks (0x20 only) removed from both ends.
std::string_view trimBlanks(std::string_view text);

// Only the letters a to z change.
std::string upperCaseAscii(std::string_view text);

SiteConfig normaliseSiteConfig(const ConfigLines& lines);

// Reads the configuration file at a DOS-form path. Throws RunFailure when it
// cannot be opened or holds fewer than seven lines.
SiteConfig loadSiteConfig(std::string_view configPath);

}  // namespace quillory
