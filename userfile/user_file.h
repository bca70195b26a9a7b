#pragma once

#include <cstdint>
#include <string_view>

#include "app/console.h"
#include "app/run.h"
#include "files/input_file.h"
#include "ranking/top_table.h"
#include "userfile/user_record.h"

namespace quillory {

// The name a record is listed under: its alias when `nameMode` is exactly
// "ALIAS", else its full name; the bytes before the field's first NUL.
// Throws RunFailure when the chosen field holds no NUL.
std::string_view displayName(UserRecord record, std::string_view nameMode);

// Offers records 1 to `recordCount` of an open user file, in file order, to
// the six tables, turning the spinner seven times per record. Bytes beyond
// the file's current end read as zeros.
void scanRecords(const InputFile& file, std::int64_t recordCount, std::string_view nameMode,
                 TopTables& tables, ProgressSpinner& spinner);

// The whole pass over the user file named by the configuration; sets the
// stage first. Throws RunFailure when the file cannot be opened or read, or a
// record has no usable name.
void scanUserFile(RunContext& context, TopTables& tables, ProgressSpinner& spinner);

}  // namespace quillory
