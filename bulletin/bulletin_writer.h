#pragma once

#include <string>

#include <span>
#include <vector>

#include "bulletin/row_template.h"
#include "config/site_config.h"
#include "files/output_file.h"
#include "ranking/top_table.h"

namespace quillory {

// The row templates of the two tables, 123 bytes each.
const RowTemplate& firstRowTemplate();
const RowTemplate& secondRowTemplate();

// A kilobyte count as megabytes cut to one decimal: floor(v / 100) / 10.
float toMegabytes(float kilobytes);

// The bulletin's 41 lines, each ending in CR LF.
std::string renderBulletin(const SiteConfig& site, const TopTables& tables);

// A name as the bulletin shows it: control bytes as "?", and every "@" that
// could start one of the board's display codes as "?": one that begins a
// colour code ("@X" or "@x" and two hexadecimal digits) or that another "@"
// follows later with no blank between them.
std::string shownName(std::string_view name);

// Writes the bulletin at `bulletin` (the configured path, made ready for
// its stage), replacing the old one only once the new one is complete;
// returns the warnings of the write. Throws RunFailure when it cannot be
// written or the path leads to one of `protectedFiles`.
std::vector<std::string> writeBulletin(const SiteConfig& site, std::span<const ProtectedFile> protectedFiles,
                                       const TopTables& tables, BoardPath bulletin);
// Tries the bulletin's path as writeBulletin would use it, writing nothing:
// what it would write. Throws RunFailure where writeBulletin would fail, as
// far as that can be told without writing.
WriteTried tryBulletin(std::span<const ProtectedFile> protectedFiles, BoardPath bulletin);

}  // namespace quillory
