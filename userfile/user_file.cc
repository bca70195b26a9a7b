#include "userfile/user_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "files/file_failure.h"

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

bool usesAlias(std::string_view nameMode) { return nameMode == "ALIAS"; }

void offerRecord(UserRecord record, std::string_view name, TopTables& tables) {
  offer(tableOf(tables, RankCategory::Calls), name, calls(record));
  offer(tableOf(tables, RankCategory::Uploads), name, uploads(record));
  offer(tableOf(tables, RankCategory::Downloads), name, downloads(record));
  offer(tableOf(tables, RankCategory::Messages), name, messages(record));
  offer(tableOf(tables, RankCategory::MegsUploaded), name, uploadKilobytes(record));
  offer(tableOf(tables, RankCategory::MegsDownloaded), name, downloadKilobytes(record));
}

}  // namespace

std::optional<std::string_view> displayName(UserRecord record, std::string_view nameMode) {
  const std::string_view field = usesAlias(nameMode) ? aliasField(record) : fullNameField(record);
  const void* nul = std::memchr(field.data(), '\0', field.size());
  if (nul == nullptr) return std::nullopt;
  return field.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - field.data()));
}

char frameAfter(std::uint64_t characters) {
  constexpr char kFrames[kFramesPerRecord] = {'/', '-', '\\', '|', '/', '-', '\\'};
  return characters == 0 ? '\0' : kFrames[(characters - 1) % kFramesPerRecord];
}

size_t offerRecords(std::string_view records, std::string_view nameMode, ExcludedNames& excluded,
                    TopTables& tables) {
  const size_t count = records.size() / kUserRecordSize;
  for (size_t i = 0; i < count; ++i) {
    const UserRecord record{records.data() + i * kUserRecordSize};
    const std::optional<std::string_view> name = displayName(record, nameMode);
    if (!name) return i;
    if (!isExcluded(excluded, record)) offerRecord(record, *name, tables);
  }
  return count;
}

UserFile openUserFile(std::string_view usersPath, std::string_view driveRoot) {
  UserFile users;
  users.file = openForReading(usersPath, "the user file", driveRoot);
  const std::int64_t length = fileLength(users.file);
  users.recordCount = length / static_cast<std::int64_t>(kUserRecordSize);
  users.tailBytes = length % static_cast<std::int64_t>(kUserRecordSize);
  return users;
}

void scanRecords(const UserFile& users, std::string_view nameMode, ExcludedNames& excluded, TopTables& tables,
                 FrameSink& frames) {
  const auto buffer = allocateReadBuffer();
  for (std::int64_t first = 0; first < users.recordCount; first += kRecordsPerRead) {
    const auto count = static_cast<size_t>(std::min<std::int64_t>(kRecordsPerRead, users.recordCount - first));
    const std::span<char> chunk(buffer.get(), count * kUserRecordSize);
    readAt(users.file, first * static_cast<std::int64_t>(kUserRecordSize), chunk);
    const size_t offered = offerRecords({chunk.data(), chunk.size()}, nameMode, excluded, tables);
    advance(frames, offered);
    if (offered < count) {
      const std::int64_t number = first + static_cast<std::int64_t>(offered) + 1;
      failOnFile("cannot read the user file", users.file.hostPath, users.file.dosPath,
                 "record " + std::to_string(number) + ", at byte " +
                     std::to_string((number - 1) * static_cast<std::int64_t>(kUserRecordSize)) +
                     ", has no NUL ending its " + (usesAlias(nameMode) ? "alias" : "full name"));
    }
  }
}

}  // namespace quillory
