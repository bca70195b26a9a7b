#include "files/mapped_view.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

namespace quillory {
namespace {

// What the handler may look at: lock-free, as a signal handler needs.
std::atomic<std::uintptr_t> watchedStart{0};
std::atomic<size_t> watchedLength{0};
std::atomic<std::uintptr_t> watchedPageSize{4096};
volatile sig_atomic_t busErrorNoted = 0;
struct sigaction before;

// Where the pass's zero pages begin in the watched view; 0 before any.
std::atomic<std::uintptr_t> zeroedFrom{0};

// The first of the view's pages to cover with zeros for a fault reported at
// `at`, or 0 when the fault is not the watch's to cover.
std::uintptr_t zerosFrom(std::uintptr_t at, std::uintptr_t start, size_t length) {
  const std::uintptr_t page = watchedPageSize.load();
  const std::uintptr_t end = start + length;
  // An emulator may report the page after the one that faulted (qemu-arm
  // does), up to the view's end.
  if (start == 0 || at < start || at > end) return 0;
  const std::uintptr_t zeroed = zeroedFrom.load();
  // A fault again where the zeros already are: the page that faulted lies
  // before it, so the whole view is covered; after that, none is the watch's.
  if (zeroed == start) return 0;
  if (zeroed != 0 && at >= zeroed) return start;
  return std::min(at & ~(page - 1), end - page);
}

void onBusError(int signal, siginfo_t* info, void*) {
  const std::uintptr_t start = watchedStart.load();
  const size_t length = watchedLength.load();
  // A fault in the watched view: the file now ends before the page. Zero
  // pages take the view's place from that page to its end (the bytes before
  // it are still the file's), and the read that faulted is made again.
  const std::uintptr_t from = info->si_code > 0 ? zerosFrom(reinterpret_cast<std::uintptr_t>(info->si_addr), start, length) : 0;
  if (from != 0 && mmap(reinterpret_cast<void*>(from), start + length - from, PROT_READ,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
    zeroedFrom.store(from);
    busErrorNoted = 1;
    return;
  }
  // Anything else goes to the handling there was: a fault faults again on
  // return, and a bus error sent by someone is sent again.
  sigaction(SIGBUS, &before, nullptr);
  if (info->si_code <= 0) raise(signal);
}

}  // namespace

MappedView::MappedView(MappedView&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
  if (this != &other) {
    MappedView gone(std::move(*this));
    bytes = std::exchange(other.bytes, nullptr);
    length = std::exchange(other.length, 0);
  }
  return *this;
}

MappedView::~MappedView() {
  if (bytes != nullptr) munmap(const_cast<char*>(bytes), length);
}

MappedView mapForReading(NativeHandle handle, std::int64_t offset, size_t length) {
  void* mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED, handle, static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) return {};
  return MappedView(static_cast<const char*>(mapped), length);
}

std::int64_t pageFaultsSoFar() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return static_cast<std::int64_t>(usage.ru_minflt) + static_cast<std::int64_t>(usage.ru_majflt);
}

BusErrorWatch::BusErrorWatch() {
  watchView(nullptr);
  watchedPageSize.store(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)));
  busErrorNoted = 0;
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &before);
}

BusErrorWatch::~BusErrorWatch() {
  watchView(nullptr);
  sigaction(SIGBUS, &before, nullptr);
}

void watchView(const MappedView* view) {
  // No view first, so that the handler never pairs one view's start with another's length.
  watchedStart.store(0);
  zeroedFrom.store(0);
  if (view == nullptr || view->bytes == nullptr) return;
  watchedLength.store(view->length);
  watchedStart.store(reinterpret_cast<std::uintptr_t>(view->bytes));
}

bool takeBusError() {
  const bool noted = busErrorNoted != 0;
  busErrorNoted = 0;
  return noted;
}

}  // namespace quillory
