// Renders rows of both templates from arbitrary texts and float bit patterns:
// every row must be the template's literal bytes in order, each text field
// exactly its width, each number field its six bytes when the value fits and
// a "%" form otherwise. Names are shown as the bulletin shows them: the same
// length, no control bytes, and no "@" that could start a display code.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bulletin/bulletin_writer.h"
#include "bulletin/row_template.h"

namespace {

using namespace quillory;

void check(bool ok) {
  if (!ok) std::abort();
}

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::string text(std::size_t maxLength) {
    const std::size_t length = size ? std::min<std::size_t>(data[0] % (maxLength + 1), size - 1) : 0;
    std::string s(reinterpret_cast<const char*>(data + (size ? 1 : 0)), length);
    const std::size_t used = size ? 1 + length : 0;
    data += used;
    size -= used;
    return s;
  }
  float number() {
    std::uint32_t bits = 0;
    const std::size_t n = std::min<std::size_t>(4, size);
    std::memcpy(&bits, data, n);
    data += n;
    size -= n;
    return std::bit_cast<float>(bits);
  }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number that fits: blanks, an optional minus, at least one digit, and the
// point with its decimals where the field has them.
bool fitsShape(std::string_view shown, const NumberField& field) {
  std::size_t i = 0;
  while (i < shown.size() && shown[i] == ' ') ++i;
  if (i < shown.size() && shown[i] == '-') ++i;
  const std::size_t integers = i;
  while (i < shown.size() && isDigit(shown[i])) ++i;
  if (field.hasPoint) {
    if (i == shown.size() || shown[i] != '.') return false;
    ++i;
    for (int d = 0; d < field.decimals; ++d, ++i) {
      if (i == shown.size() || !isDigit(shown[i])) return false;
    }
  } else if (i == integers) {
    return false;
  }
  return i == shown.size();
}

void checkRow(const RowTemplate& t, const std::vector<RowItem>& items, std::string_view row) {
  std::size_t item = 0;
  for (std::size_t s = 0; s < t.segments.size(); ++s) {
    const TemplateSegment& seg = t.segments[s];
    if (seg.kind == TemplateSegment::Kind::Literal) {
      check(row.substr(0, seg.literal.size()) == seg.literal);
      row.remove_prefix(seg.literal.size());
    } else if (seg.kind == TemplateSegment::Kind::Text) {
      std::string want(std::get<std::string_view>(items[item++]).substr(0, seg.width));
      want.resize(seg.width, ' ');
      check(row.substr(0, want.size()) == want);
      row.remove_prefix(want.size());
    } else {
      const float value = std::get<float>(items[item++]);
      const std::size_t width = seg.number.integerPositions + (seg.number.hasPoint ? 1 + seg.number.decimals : 0);
      if (!row.empty() && row[0] == '%') {
        // The wide form runs to the literal blank that follows the field.
        const std::size_t end = row.find(' ');
        check(end != std::string_view::npos && (end > width || !std::isfinite(value)));
        row.remove_prefix(end);
      } else {
        check(row.size() >= width && fitsShape(row.substr(0, width), seg.number));
        row.remove_prefix(width);
      }
    }
  }
  check(row.empty());
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

void checkShownName(std::string_view name, std::string_view shown) {
  check(shown.size() == name.size());
  bool atBefore = false;  // an "@" since the last blank
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    check(byte >= 0x20 && byte != 0x7F);
    if (shown[i] == ' ') atBefore = false;
    if (shown[i] != '@') continue;
    check(!atBefore);
    check(!(i + 3 < shown.size() && (shown[i + 1] == 'X' || shown[i + 1] == 'x') && isHex(shown[i + 2]) &&
            isHex(shown[i + 3])));
    atBefore = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  std::vector<std::string> texts;
  std::vector<float> numbers;
  for (int i = 0; i < 4; ++i) texts.push_back(in.text(6));
  for (int i = 0; i < 3; ++i) {
    const std::string name = in.text(20);
    texts.push_back(shownName(name));
    checkShownName(name, texts.back());
  }
  for (int i = 0; i < 3; ++i) numbers.push_back(in.number());
  std::vector<RowItem> items;
  for (int c = 0; c < 3; ++c) {
    items.insert(items.end(), {texts[0], texts[1], texts[4 + c], texts[2], numbers[c]});
  }
  items.push_back(texts[3]);
  for (const RowTemplate* t : {&firstRowTemplate(), &secondRowTemplate()}) {
    checkRow(*t, items, renderRow(*t, items));
  }
  return 0;
}
