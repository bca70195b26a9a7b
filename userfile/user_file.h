#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "files/input_file.h"
#include "ranking/top_table.h"
#include "userfile/excluded_names.h"
#include "userfile/user_record.h"

namespace quillory {

// The spinner turns seven characters per record, "/-\|/-\", and a failure
// comes only before a record's first: so its character after any record is
// a function of how many records were stepped through. The pass counts them
// and calls `check` once per chunk it has read, which may show the
// character; a record costs nothing of the spinner's.
struct FrameSink {
  std::uint64_t records = 0;  // stepped through so far, excluded ones too
  void (*check)(FrameSink& sink) = nullptr;
  void* context = nullptr;  // for `check`
};

inline constexpr std::uint64_t kFramesPerRecord = 7;
// The character shown after `characters` of them; 0 before the first.
char frameAfter(std::uint64_t characters);
// Counts `records` more and lets the spinner look.
inline void advance(FrameSink& sink, std::uint64_t records) {
  sink.records += records;
  if (sink.check) sink.check(sink);
}

// The name a record is listed under: its alias when `nameMode` is exactly
// "ALIAS", else its full name; the bytes before the field's first NUL.
// Nothing when the chosen field holds no NUL.
std::optional<std::string_view> displayName(UserRecord record, std::string_view nameMode);

// Offers the whole records held in `records` (a multiple of 1024 bytes) in
// order to the six tables; an excluded record changes no table. Returns how
// many were read: all of them, or those before the first record that has no
// display name. The caller counts them for the spinner.
size_t offerRecords(std::string_view records, std::string_view nameMode, ExcludedNames& excluded,
                    TopTables& tables);

// Records are read many at a time into one page-aligned buffer: a read per
// record costs far more than the records' own work.
inline constexpr size_t kRecordsPerRead = 128;

// The open user file and its whole records, counted once at the open.
struct UserFile {
  InputFile file;
  std::int64_t recordCount = 0;
  std::int64_t tailBytes = 0;  // bytes after the last whole record, never read
};

// The user file, opened for the pass, and its whole records counted.
// Throws RunFailure when its length cannot be read.
UserFile openUserFile(InputFile file);

// Where a run of chunks of 128 records that lie wholly in `hole` ends, from
// record `first`: `first` itself when its chunk is not wholly in the hole.
std::int64_t endOfChunksInHole(std::int64_t first, std::int64_t recordCount, const Hole& hole);

// Offers every whole record of the file, read in large chunks but for those
// wholly in a hole, which are only counted, counting them
// in `frames` chunk by chunk; bytes beyond the file's current end read as zeros. Throws RunFailure when a read fails
// or a record has no display name.
void scanRecords(const UserFile& users, std::string_view nameMode, ExcludedNames& excluded, TopTables& tables,
                 FrameSink& frames);

}  // namespace quillory
