/*
 * Checks PNG files and decodes them to RGB without a PNG library. chunksOf() splits the file and
 * verifies its framing, checkedPngHeader() reads the size and format from the first chunk, and
 * decodeRgbPng() joins the IDAT data, inflates it with zlib and undoes the row filters. In a build
 * without zlib the header check still works, but decoding gives nothing.
 */
#include "testing/png_file.h"

#include <array>
#include <cstdlib>

#ifdef QUILLORY_HAVE_ZLIB
#include <zlib.h>
#endif

namespace quillory::testing {
namespace {

// The caller makes sure that four bytes follow `at`. The casts keep bytes from 0x80 up from being
// sign-extended into the higher ones.
std::uint32_t bigEndian32(std::string_view bytes, size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

// The reflected CRC-32 that PNG uses, a byte at a time from a table built on the first call. For
// "IEND" alone it gives 0xAE426082.
std::uint32_t crc32Of(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char b : bytes) crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Both views point into the file's bytes, which must outlive the chunk.
struct Chunk {
  std::string_view type;
  std::string_view data;
};

std::optional<std::vector<Chunk>> chunksOf(std::string_view file) {
  if (!file.starts_with("\x89PNG\r\n\x1a\n")) return std::nullopt;
  std::vector<Chunk> chunks;
  size_t at = 8;
  // 12 bytes frame each chunk's data: length, type and CRC, four each.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = bigEndian32(file, at);
    if (at + 12 + length > file.size()) return std::nullopt;
    // The CRC covers type and data but not the length, so they are taken as one piece.
    const std::string_view typed = file.substr(at + 4, 4 + length);
    if (crc32Of(typed) != bigEndian32(file, at + 8 + length)) return std::nullopt;
    chunks.push_back({typed.substr(0, 4), typed.substr(4)});
    at += 12 + length;
    // Success needs IEND to close the file exactly, so a returned list holds at least one chunk
    // and front() is valid.
    if (chunks.back().type == "IEND") return at == file.size() ? std::optional(chunks) : std::nullopt;
  }
  return std::nullopt;
}

// Picks whichever of left, above and upper left lies nearest to a + b - c, ties going in that
// order. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and 20 wins.
[[maybe_unused]] int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

}  // namespace

std::optional<PngHeader> checkedPngHeader(std::string_view file) {
  const auto chunks = chunksOf(file);
  if (!chunks || chunks->front().type != "IHDR" || chunks->front().data.size() != 13) return std::nullopt;
  const std::string_view ihdr = chunks->front().data;
  return PngHeader{bigEndian32(ihdr, 0), bigEndian32(ihdr, 4), static_cast<unsigned char>(ihdr[8]),
                   static_cast<unsigned char>(ihdr[9])};
}

#ifdef QUILLORY_HAVE_ZLIB

bool canDecodePng() { return true; }

std::optional<RgbImage> decodeRgbPng(std::string_view file) {
  const auto header = checkedPngHeader(file);
  if (!header || header->bitDepth != 8 || (header->colourType != 2 && header->colourType != 6)) return std::nullopt;
  std::string compressed;
  const std::vector<Chunk> chunks = *chunksOf(file);
  for (const Chunk& chunk : chunks) {
    if (chunk.type == "IDAT") compressed.append(chunk.data);
  }
  const size_t channels = header->colourType == 6 ? 4 : 3;
  const size_t stride = header->width * channels;
  // Each row has a filter byte in front: an RGB row two pixels wide takes 1 + 6 bytes.
  std::vector<std::uint8_t> raw((stride + 1) * header->height);
  uLongf rawSize = raw.size();
  // rawSize goes in as the room available and comes back as the bytes written; too little data is
  // refused as well as too much.
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
      rawSize != raw.size()) {
    return std::nullopt;
  }
  RgbImage image{header->width, header->height, {}};
  image.rgb.reserve(size_t{header->width} * header->height * 3);
  // The zeros stand for the row above the first, as the filters expect.
  std::vector<std::uint8_t> previous(stride, 0), row(stride);
  for (std::uint32_t y = 0; y < header->height; ++y) {
    const std::uint8_t* line = &raw[y * (stride + 1)];
    for (size_t i = 0; i < stride; ++i) {
      // The left neighbour comes from the decoded row, not from the filtered line, and is one
      // whole pixel back so that channels stay apart.
      const int a = i >= channels ? row[i - channels] : 0;
      const int b = previous[i];
      const int c = i >= channels ? previous[i - channels] : 0;
      const int predictor = line[0] == 1 ? a : line[0] == 2 ? b : line[0] == 3 ? (a + b) / 2 : line[0] == 4 ? paeth(a, b, c) : 0;
      // The sum wraps at 256: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(line[1 + i] + predictor);
    }
    for (size_t x = 0; x < header->width; ++x) {
      // Takes three bytes of each pixel, which drops the alpha of an RGBA file.
      image.rgb.insert(image.rgb.end(), &row[x * channels], &row[x * channels] + 3);
    }
    previous.swap(row);
  }
  return image;
}

#else

bool canDecodePng() { return false; }
std::optional<RgbImage> decodeRgbPng(std::string_view) { return std::nullopt; }

#endif

}  // namespace quillory::testing
