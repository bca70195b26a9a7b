#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <string_view>

namespace quillory {

// One record of the board's user file: 1024 bytes, integers little-endian.
//   0   61  fullName           text, ends at the first NUL
//   61  61  alias              text, ends at the first NUL
//   410  2  calls              signed 16-bit
//   432  4  uploads            signed 32-bit
//   436  4  downloads          signed 32-bit
//   440  4  uploadKilobytes    signed 32-bit
//   444  4  downloadKilobytes  signed 32-bit
//   448  4  messages           signed 32-bit
// Every other byte belongs to the board and is not read.
inline constexpr size_t kUserRecordSize = 1024;
inline constexpr size_t kNameFieldSize = 61;
inline constexpr size_t kFullNameOffset = 0;
inline constexpr size_t kAliasOffset = 61;
inline constexpr size_t kCallsOffset = 410;
inline constexpr size_t kUploadsOffset = 432;
inline constexpr size_t kDownloadsOffset = 436;
inline constexpr size_t kUploadKilobytesOffset = 440;
inline constexpr size_t kDownloadKilobytesOffset = 444;
inline constexpr size_t kMessagesOffset = 448;

// Eight bytes of a name field at once, byte 0 the lowest whatever the machine.
inline std::uint64_t loadEightBytes(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The place (0 to 7) of the lowest zero byte of `word`, or 8 when none is.
// The lowest zero byte sets the lowest high bit of the test; bytes above it
// may set others, which do not count.
inline size_t lowestZeroByte(std::uint64_t word) {
  const std::uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  return zeros == 0 ? 8 : static_cast<size_t>(std::countr_zero(zeros)) / 8;
}

// A view of one record's 1024 bytes.
struct UserRecord {
  const char* bytes;
};

inline std::int32_t decodeInt16(const char* p) {
  const auto u = static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                            (static_cast<unsigned char>(p[1]) << 8));
  return static_cast<std::int16_t>(u);
}

inline std::int32_t decodeInt32(const char* p) {
  const std::uint32_t u = static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16) |
                          (static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24);
  return static_cast<std::int32_t>(u);
}

inline void encodeInt16(char* p, std::int32_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  p[0] = static_cast<char>(u & 0xFF);
  p[1] = static_cast<char>(u >> 8);
}

inline void encodeInt32(char* p, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

inline std::string_view fullNameField(UserRecord r) { return {r.bytes + kFullNameOffset, kNameFieldSize}; }
inline std::string_view aliasField(UserRecord r) { return {r.bytes + kAliasOffset, kNameFieldSize}; }
inline std::int32_t calls(UserRecord r) { return decodeInt16(r.bytes + kCallsOffset); }
inline std::int32_t uploads(UserRecord r) { return decodeInt32(r.bytes + kUploadsOffset); }
inline std::int32_t downloads(UserRecord r) { return decodeInt32(r.bytes + kDownloadsOffset); }
inline std::int32_t uploadKilobytes(UserRecord r) { return decodeInt32(r.bytes + kUploadKilobytesOffset); }
inline std::int32_t downloadKilobytes(UserRecord r) { return decodeInt32(r.bytes + kDownloadKilobytesOffset); }
inline std::int32_t messages(UserRecord r) { return decodeInt32(r.bytes + kMessagesOffset); }

}  // namespace quillory
