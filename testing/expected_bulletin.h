#pragma once

#include <array>
#include <string>
#include <vector>

namespace quillory::testing {

// A bulletin written out from its documented layout, independently of the
// code that renders it: tests state each cell's shown name and number.
struct Colours {
  std::string frame = "@X09";
  std::string heading = "@X0E";
  std::string name = "@X0B";
  std::string number = "@X0A";
};

struct ExpectedCell {
  std::string name;    // as read; shown cut or filled to 16 bytes
  std::string number;  // exactly as the field shows it, e.g. "    12" or "  12.3"
};
using ExpectedRow = std::array<ExpectedCell, 3>;

inline const ExpectedCell kEmptyWhole{"", "     0"};
inline const ExpectedCell kEmptyTenths{"", "   0.0"};

// Rows beyond those given are empty slots.
std::string expectedBulletin(const Colours& colours, std::vector<ExpectedRow> first, std::vector<ExpectedRow> second);

// A cell of the first table (or the Messages column) for a whole count.
ExpectedCell whole(std::string name, long long value);

}  // namespace quillory::testing
