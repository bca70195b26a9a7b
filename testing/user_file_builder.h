#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory::testing {

// The counters of one user record, in record order.
struct Counters {
  std::int32_t calls = 0;  // stored as 16 bits
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::int32_t uploadKilobytes = 0;
  std::int32_t downloadKilobytes = 0;
  std::int32_t messages = 0;
};

// Builds a user file record by record, putting names and counters at their
// offsets and zeros everywhere else.
struct UserFileBuilder {
  std::string bytes;

  // Names of up to 60 bytes get their NUL; a 61-byte name fills the field without one.
  UserFileBuilder& addRecord(std::string_view fullName, std::string_view alias, const Counters& counters);
  // Drops the last `n` bytes, leaving a record cut short.
  UserFileBuilder& truncateBy(size_t n);
};

// The bytes of a user file of one record.
inline std::string oneRecord(std::string_view fullName, std::string_view alias, const Counters& counters = {}) {
  return UserFileBuilder().addRecord(fullName, alias, counters).bytes;
}

}  // namespace quillory::testing
