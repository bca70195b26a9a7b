#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "files/input_file.h"
#include "ranking/top_table.h"
#include "userfile/excluded_names.h"
#include "userfile/user_record.h"

namespace quillory {

// The spinner as the pass turns it, seven characters per record: each one is
// noted in `current`, and when `untilCheck` runs down to zero `check` is
// called, which may show what is current and sets `untilCheck` again. So a
// character costs a store and a count, whatever the console does with it.
struct FrameSink {
  char current = 0;  // 0 before the first character
  std::uint32_t untilCheck = 1;
  void (*check)(FrameSink& sink) = nullptr;
  void* context = nullptr;  // for `check`
};

inline void turn(FrameSink& sink, char frame) {
  sink.current = frame;
  if (--sink.untilCheck == 0) sink.check(sink);
}

// The name a record is listed under: its alias when `nameMode` is exactly
// "ALIAS", else its full name; the bytes before the field's first NUL.
// Nothing when the chosen field holds no NUL.
std::optional<std::string_view> displayName(UserRecord record, std::string_view nameMode);

// Offers the whole records held in `records` (a multiple of 1024 bytes) in
// order to the six tables, turning the spinner seven times per record; an
// excluded record turns it too but changes no table. Returns how many were
// read: all of them, or those before the first record that has no display
// name.
size_t offerRecords(std::string_view records, std::string_view nameMode, ExcludedNames& excluded,
                    TopTables& tables, FrameSink& frames);

// The open user file and its whole records, counted once at the open.
struct UserFile {
  InputFile file;
  std::int64_t recordCount = 0;
  std::int64_t tailBytes = 0;  // bytes after the last whole record, never read
};

// Opens the user file for the pass. Throws RunFailure, with the reason, when
// it cannot be opened or is not a regular file.
// `driveRoot`, when not empty, is where the path's drive is on the host.
UserFile openUserFile(std::string_view usersPath, std::string_view driveRoot = {});

// Offers every whole record of the file, read in large chunks; bytes beyond
// the file's current end read as zeros. Throws RunFailure when a read fails
// or a record has no display name.
void scanRecords(const UserFile& users, std::string_view nameMode, ExcludedNames& excluded, TopTables& tables,
                 FrameSink& frames);

}  // namespace quillory
