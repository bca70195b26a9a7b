/*
 * Ranks user records in six tables by plain, direct steps. plainPass() walks the records in order,
 * picks the display name by mode, leaves out excluded users and offers the six values of each
 * other user to the tables. A record's position matters, because equal values keep the order in
 * which they came.
 */
#include "testing/plain_pass.h"

#include <cstring>

#include "userfile/user_record.h"

namespace quillory::testing {
namespace {

constexpr size_t kNameLimit = 60;

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Looks at both names whatever the mode; a field without a NUL is passed over here and does not
// end the pass.
bool isExcluded(const char* record, const std::vector<std::string>& excluded) {
  for (const size_t offset : {kFullNameOffset, kAliasOffset}) {
    std::string_view name;
    if (!nameInField(record + offset, name)) continue;
    for (const std::string& candidate : excluded) {
      if (sameIgnoringCase(name, candidate)) return true;
    }
  }
  return false;
}

}  // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (folded(a[i]) != folded(b[i])) return false;
  }
  return true;
}

// The view points into the record, so it lives only as long as those bytes. A field that starts
// with NUL gives an empty name and true.
bool nameInField(const char* field, std::string_view& name) {
  const void* nul = std::memchr(field, '\0', kNameFieldSize);
  if (nul == nullptr) return false;
  name = std::string_view(field, static_cast<size_t>(static_cast<const char*>(nul) - field));
  return true;
}

void PlainTable::offer(std::string_view name, std::int32_t value) {
  for (size_t at = 0; at < slots.size(); ++at) {
    // Doubles hold both sides exactly. 16777217 is stored as the float 16777216, so a second
    // 16777217 exceeds it and goes above. Empty slots hold 0, so zero and negative values never
    // enter.
    if (static_cast<double>(value) > static_cast<double>(slots[at].first)) {
      slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(at),
                   {static_cast<float>(value), std::string(name.substr(0, kNameLimit))});
      slots.pop_back();
      return;
    }
  }
}

PlainPass plainPass(std::string_view records, std::string_view nameMode, const std::vector<std::string>& excluded) {
  PlainPass pass;
  // The division drops an incomplete record at the end.
  const size_t count = records.size() / kUserRecordSize;
  for (; pass.read < count; ++pass.read) {
    const char* record = records.data() + pass.read * kUserRecordSize;
    std::string_view name;
    // Leaving here keeps this record out of pass.read, while an excluded one is counted.
    if (!nameInField(record + (nameMode == "ALIAS" ? kAliasOffset : kFullNameOffset), name)) break;
    if (isExcluded(record, excluded)) continue;
    const UserRecord user{record};
    const std::int32_t values[] = {calls(user),    uploads(user),         downloads(user),
                                   messages(user), uploadKilobytes(user), downloadKilobytes(user)};
    for (size_t t = 0; t < pass.tables.size(); ++t) pass.tables[t].offer(name, values[t]);
  }
  return pass;
}

}  // namespace quillory::testing
