#include "userfile/user_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "files/run_failure.h"

namespace quillory {
namespace {

// Records are read many at a time into one page-aligned buffer: a read per
// record costs far more than the records' own work.
constexpr size_t kRecordsPerRead = 128;
constexpr size_t kReadSize = kRecordsPerRead * kUserRecordSize;
constexpr std::align_val_t kPageAlignment{4096};

struct AlignedDelete {
  void operator()(char* p) const { ::operator delete[](p, kPageAlignment); }
};

std::unique_ptr<char[], AlignedDelete> allocateReadBuffer() {
  return std::unique_ptr<char[], AlignedDelete>(static_cast<char*>(::operator new[](kReadSize, kPageAlignment)));
}

void offerRecord(UserRecord record, std::string_view nameMode, TopTables& tables, ProgressSpinner& spinner) {
  const std::string_view name = displayName(record, nameMode);
  showFrame(spinner, '/');
  offer(tableOf(tables, RankCategory::Calls), name, calls(record));
  showFrame(spinner, '-');
  offer(tableOf(tables, RankCategory::Uploads), name, uploads(record));
  showFrame(spinner, '\\');
  offer(tableOf(tables, RankCategory::Downloads), name, downloads(record));
  showFrame(spinner, '|');
  offer(tableOf(tables, RankCategory::Messages), name, messages(record));
  showFrame(spinner, '/');
  offer(tableOf(tables, RankCategory::MegsUploaded), name, uploadKilobytes(record));
  showFrame(spinner, '-');
  offer(tableOf(tables, RankCategory::MegsDownloaded), name, downloadKilobytes(record));
  showFrame(spinner, '\\');
}

}  // namespace

std::string_view displayName(UserRecord record, std::string_view nameMode) {
  const std::string_view field = nameMode == "ALIAS" ? aliasField(record) : fullNameField(record);
  const void* nul = std::memchr(field.data(), '\0', field.size());
  if (nul == nullptr) throw RunFailure();
  return field.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - field.data()));
}

void scanRecords(const InputFile& file, std::int64_t recordCount, std::string_view nameMode,
                 TopTables& tables, ProgressSpinner& spinner) {
  const auto buffer = allocateReadBuffer();
  for (std::int64_t first = 0; first < recordCount; first += kRecordsPerRead) {
    const auto count = static_cast<size_t>(std::min<std::int64_t>(kRecordsPerRead, recordCount - first));
    readAt(file, first * static_cast<std::int64_t>(kUserRecordSize), std::span(buffer.get(), count * kUserRecordSize));
    for (size_t i = 0; i < count; ++i) {
      offerRecord(UserRecord{buffer.get() + i * kUserRecordSize}, nameMode, tables, spinner);
    }
  }
}

void scanUserFile(RunContext& context, TopTables& tables, ProgressSpinner& spinner) {
  context.stage = ErrorStage::NoUsersDat;
  InputFile file = openForReading(context.site.usersPath);
  const std::int64_t recordCount = fileLength(file) / static_cast<std::int64_t>(kUserRecordSize);
  scanRecords(file, recordCount, context.site.nameMode, tables, spinner);
  closeFile(file);
}

}  // namespace quillory
