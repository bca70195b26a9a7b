#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory::testing {

// The user-file pass written plainly from its rules, record by record, with
// nothing of the fast pass's shortcuts: the reference the tests and the
// user-file fuzz target check the fast pass against. Free of GoogleTest.

// Two names equal with A to Z folded, every other byte exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b);
// The name field at `field` up to its NUL; false when it has none.
bool nameInField(const char* field, std::string_view& name);

// One table: each value compared exactly with the stored floats, inserted
// above the first it exceeds, stored as the nearest float; 15 slots, names
// cut to 60 bytes.
struct PlainTable {
  std::vector<std::pair<float, std::string>> slots = std::vector<std::pair<float, std::string>>(15);
  void offer(std::string_view name, std::int32_t value);
};

struct PlainPass {
  std::array<PlainTable, 6> tables;  // in table order: calls to megabytes downloaded
  size_t read = 0;                   // records read before the first without a display name
};

// Offers the whole records of `records` in order, but for those whose full
// name or alias is one of `excluded` (blanks around the names already gone;
// A to Z compared without regard to case), until the first record whose
// chosen name field has no NUL.
PlainPass plainPass(std::string_view records, std::string_view nameMode, const std::vector<std::string>& excluded);

}  // namespace quillory::testing
