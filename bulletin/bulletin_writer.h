#pragma once

#include <string>

#include "app/run.h"
#include "bulletin/row_template.h"
#include "config/site_config.h"
#include "ranking/top_table.h"

namespace quillory {

// The row templates of the two tables, 123 bytes each.
const RowTemplate& firstRowTemplate();
const RowTemplate& secondRowTemplate();

// A kilobyte count as megabytes cut to one decimal: floor(v / 100) / 10.
float toMegabytes(float kilobytes);

// The bulletin's 41 lines, each ending in CR LF.
std::string renderBulletin(const SiteConfig& site, const TopTables& tables);

// Writes the bulletin at the configured path, replacing the old one only once
// the new one is complete. Throws RunFailure when it cannot be written, or
// when the path names the configuration or the user file.
void writeBulletin(const RunContext& context, const TopTables& tables);

}  // namespace quillory
