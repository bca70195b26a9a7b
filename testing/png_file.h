#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::testing {

// A PNG file checked chunk by chunk: signature, IHDR, CRCs, IEND.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;
};
std::optional<PngHeader> checkedPngHeader(std::string_view file);

// An 8-bit RGB or RGBA PNG decoded to RGB pixels, row by row; nothing when
// the file is not such a PNG or this build has no zlib.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgb[(y * width + x) * 3]; }
};
std::optional<RgbImage> decodeRgbPng(std::string_view file);
bool canDecodePng();

}  // namespace quillory::testing
