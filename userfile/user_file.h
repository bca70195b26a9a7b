#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "files/input_file.h"
#include "ranking/top_table.h"
#include "userfile/excluded_names.h"
#include "userfile/user_record.h"

namespace quillory {

// Receives the spinner's characters as the pass turns them, seven per record.
// It is called for every character, so it must be cheap.
struct FrameSink {
  void (*show)(void* context, char frame) = nullptr;
  void* context = nullptr;
};

// The name a record is listed under: its alias when `nameMode` is exactly
// "ALIAS", else its full name; the bytes before the field's first NUL.
// Nothing when the chosen field holds no NUL.
std::optional<std::string_view> displayName(UserRecord record, std::string_view nameMode);

// Offers the whole records held in `records` (a multiple of 1024 bytes) in
// order to the six tables, turning the spinner seven times per record; an
// excluded record turns it too but changes no table. Returns how many were
// read: all of them, or those before the first record that has no display
// name.
size_t offerRecords(std::string_view records, std::string_view nameMode, const ExcludedNames& excluded,
                    TopTables& tables, FrameSink frames);

// The open user file and its whole records, counted once at the open.
struct UserFile {
  InputFile file;
  std::int64_t recordCount = 0;
  std::int64_t tailBytes = 0;  // bytes after the last whole record, never read
};

// Opens the user file for the pass. Throws RunFailure, with the reason, when
// it cannot be opened or is not a regular file.
UserFile openUserFile(std::string_view usersPath);

// Offers every whole record of the file, read in large chunks; bytes beyond
// the file's current end read as zeros. Throws RunFailure when a read fails
// or a record has no display name.
void scanRecords(const UserFile& users, std::string_view nameMode, const ExcludedNames& excluded, TopTables& tables,
                 FrameSink frames);

}  // namespace quillory
