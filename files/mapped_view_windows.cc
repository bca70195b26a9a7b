#include "files/mapped_view.h"

#include <utility>

namespace quillory {

// Windows reads the user file as it always has: no view is made, so none is
// watched or unmapped.
MappedView::MappedView(MappedView&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)) {}
MappedView& MappedView::operator=(MappedView&& other) noexcept {
  bytes = std::exchange(other.bytes, nullptr);
  length = std::exchange(other.length, 0);
  return *this;
}
MappedView::~MappedView() = default;

MappedView mapForReading(NativeHandle, std::int64_t, size_t) { return {}; }
std::int64_t pageFaultsSoFar() { return -1; }

BusErrorWatch::BusErrorWatch() = default;
BusErrorWatch::~BusErrorWatch() = default;
void watchView(const MappedView*) {}
bool takeBusError() { return false; }

}  // namespace quillory
