#pragma once

#include <cstddef>
#include <cstdint>

#include "files/file_descriptor.h"

namespace quillory {

// A read-only view of part of a file where the page cache holds it (Linux;
// never made on Windows): the bytes are looked at where they are, without
// the copy a read makes of every one of them. Unmapped when it goes.
struct MappedView {
  const char* bytes = nullptr;  // nothing when no view could be made
  size_t length = 0;

  MappedView() = default;
  MappedView(const char* mappedBytes, size_t mappedLength) : bytes(mappedBytes), length(mappedLength) {}
  MappedView(MappedView&& other) noexcept;
  MappedView& operator=(MappedView&& other) noexcept;
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  ~MappedView();
};

// Maps `length` bytes of the file from `offset` (a multiple of the page
// size); an empty view where that cannot be done.
MappedView mapForReading(NativeHandle handle, std::int64_t offset, size_t length);
// The page faults this process has taken so far; -1 where that cannot be told.
std::int64_t pageFaultsSoFar();

// While a watch is held, a bus error from reading the view it watches (the
// file shrank under it) covers that view with zero pages from the page that
// faulted to its end, and is noted: the reading goes on, and sees zeros
// where the file has gone, as a read would.
// Any other bus error is raised again as it came, to whoever handled it
// before. One watch at a time.
struct BusErrorWatch {
  BusErrorWatch();  // starts watching no view
  BusErrorWatch(const BusErrorWatch&) = delete;
  BusErrorWatch& operator=(const BusErrorWatch&) = delete;
  ~BusErrorWatch();
};
// The view the watch covers from now on; nothing for none.
void watchView(const MappedView* view);
// Whether a bus error was noted since the last call.
bool takeBusError();

}  // namespace quillory
