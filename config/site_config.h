#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "files/input_file.h"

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
  // Lines after the seventh of the form "EXCLUDE name": users left out of
  // every table, each name trimmed of blanks, with its line's number (from 1).
  std::vector<std::string> excludedNames;
  std::vector<size_t> excludedLines;
  // Lines after the seventh of the form "DRIVE C: /host/path": where each
  // drive letter's root is on the host; empty for a drive without one.
  std::array<std::string, 26> drives;
  std::array<size_t, 26> driveLines = {};  // each one's line number, 0 for none
  // Slips the sysop should hear of; the run goes on as configured.
  std::vector<std::string> warnings;
  // Lines among the first seven that show them shifted (a colour code as
  // line 3, ALIAS or a keyword line among the colour codes, a colour code as
  // line 1 or 2): warned of too, and the run writes nothing.
  std::vector<size_t> shiftedLines;
  // The file looked like UTF-16 without a byte-order mark: a name that
  // matched no one is not also told it may be ANSI.
  bool looksUtf16 = false;
};

// Where a configured path (line 1's, after its blanks, or line 2's as
// written) that begins with a mapped drive letter is found: the drive's host
// path, else nothing.
std::string_view driveRootOf(const SiteConfig& site, std::string_view configuredPath);
// A configured path, ready to be walked with its drive's host folder.
BoardPath boardPathOf(const SiteConfig& site, std::string_view configuredPath);

// The values of the first seven lines and the names of the EXCLUDE lines
// after them; `lines` must hold at least seven.
SiteConfig normaliseSiteConfig(const std::vector<std::string>& lines);

// Whether a configuration's first line is UTF-16 text without a
// byte-order mark, of either byte order: a NUL at every other byte.
bool looksLikeUtf16(std::string_view bytes);

// The configuration held in `file`, read from `configPath`. Throws
// RunFailure when it has fewer than seven lines.
SiteConfig loadSiteConfig(const FileContents& file, std::string_view configPath);

}  // namespace quillory
