/*
 * Assembles a user file in memory: a record starts as zeros, gets its names and encoded counters
 * at fixed offsets and is appended to `bytes`, which truncation then shortens from the end.
 */
#include "testing/user_file_builder.h"

#include <algorithm>

#include "userfile/user_record.h"

namespace quillory::testing {
namespace {

void putName(std::string& record, size_t offset, std::string_view name) {
  // Replaces as many bytes as it inserts, so the record keeps its length and a short name keeps
  // the zeros after it.
  record.replace(offset, std::min(name.size(), kNameFieldSize), name.substr(0, kNameFieldSize));
}

}  // namespace

UserFileBuilder& UserFileBuilder::addRecord(std::string_view fullName, std::string_view alias,
                                            const Counters& counters) {
  std::string record(kUserRecordSize, '\0');
  putName(record, kFullNameOffset, fullName);
  putName(record, kAliasOffset, alias);
  encodeInt16(&record[kCallsOffset], counters.calls);
  encodeInt32(&record[kUploadsOffset], counters.uploads);
  encodeInt32(&record[kDownloadsOffset], counters.downloads);
  encodeInt32(&record[kUploadKilobytesOffset], counters.uploadKilobytes);
  encodeInt32(&record[kDownloadKilobytesOffset], counters.downloadKilobytes);
  encodeInt32(&record[kMessagesOffset], counters.messages);
  bytes += record;
  return *this;
}

UserFileBuilder& UserFileBuilder::truncateBy(size_t n) {
  // Clamped, so that dropping 10 bytes from 4 leaves none instead of wrapping below zero.
  bytes.resize(bytes.size() - std::min(n, bytes.size()));
  return *this;
}

}  // namespace quillory::testing
