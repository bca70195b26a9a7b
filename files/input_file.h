#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/shown_text.h"
#include "files/dos_path.h"
#include "files/file_descriptor.h"
#include "files/file_io.h"
#include "files/mapped_view.h"

namespace quillory {

// A regular file opened for reading only, without any lock: other programs
// may go on reading and writing it while it is open.
struct InputFile {
  FileDescriptor fd;
  FileIdentity identity;
  std::string role;      // "the user file", for messages
  std::string dosPath;   // as configured
  std::string hostPath;  // as found
};

// Opens an existing regular file found by its DOS-form path (walked now,
// or as pinned by a run as root), without blocking (a FIFO never makes it
// wait). Never creates or truncates anything. Throws RunFailure, with the
// reason, when the file is missing, cannot be opened or is not a regular file.
InputFile openForReading(BoardPath path, std::string_view role);
// The file's current length in bytes.
std::int64_t fileLength(const InputFile& file);

// A pass that reads a file once, from its start to its end, as the nightly
// pass reads the user file: the pages it brings into the page cache that
// were not there before are dropped again once read (Linux), so that a cold
// run over a large file leaves the rest of the machine's cache in place; the
// pages that were cached stay. Never more than the pass read is dropped.
struct ReadOnce {
  // A few MiB of the file whose cached pages were looked at before the
  // pass's reads (and the kernel's readahead after them) came near.
  struct Window {
    std::int64_t start = 0;
    std::vector<std::uint8_t> wasCached;  // 1 or 0 a page; empty when that could not be told
  };
  std::vector<Window> windows;  // from the one being read on
  std::int64_t nextWindow = 0;  // the first window not yet looked at
  std::int64_t readFrom = 0;    // what the pass has read of the window being read
  std::int64_t readTo = 0;
  bool started = false;
  // Where the pass ends, when it knows: no window past it is looked at.
  std::int64_t end = 0;

  // How viewOnceAt() sees a window the page cache holds whole: read into the
  // caller's buffer, or mapped where that costs less, which is measured as
  // the pass goes (Measured). For measuring, QUILLORY_READ_PASS=pread or
  // =mapped in the environment forces either.
  enum class Seeing { Unknown, Measured, Read, Mapped };
  Seeing seeing = Seeing::Unknown;  // looked up at the pass's first view
  std::int64_t viewWindow = -1;     // the window how to see was chosen for
  MappedView view;                  // that window, while it is seen mapped
  std::int64_t faultsAtView = 0;    // the page faults taken when it was mapped
  int readWindowsLeft = 0;          // windows read before mapping is tried again
  int readWindowsAfterNext = 0;     // how many the next try that fails adds: 1, 2, 4 to 16
  std::optional<BusErrorWatch> watch;  // from the first view on
};
// readAt() within such a pass; the reads come in the file's order. A
// window's pages are dropped once the pass has left it (the cache keeps a
// file's pages in blocks of up to a few MiB, which go only whole).
void readOnceAt(const InputFile& file, ReadOnce& pass, std::int64_t offset, std::span<char> out);
// The same, but the bytes may be seen where the page cache holds them
// instead of read into `buffer`: a view of `buffer.size()` bytes at
// `offset`, valid until the pass's next call. A mapped view is chosen, a
// window at a time, where its page faults show the cache holds the file in
// large blocks (2 MiB, mapped at one fault each); where it holds small ones
// (4 KiB pages, 16 to a fault), reading is cheaper, and so are a window not
// cached whole, a shrunken file and Windows.
std::span<const char> viewOnceAt(const InputFile& file, ReadOnce& pass, std::int64_t offset, std::span<char> buffer);
// After the bytes of that view were looked at: when the file shrank under a
// mapped view meanwhile, they read as zeros past its new end; the same bytes
// are then read again, so that a read error fails the pass as it would have,
// and the pass reads from then on.
void endOfView(const InputFile& file, ReadOnce& pass, std::int64_t offset, std::span<char> buffer);
// The end of the pass: the last window's pages go too.
void endReadOnce(const InputFile& file, ReadOnce& pass);
// Fills `out` with the bytes at `offset`; bytes beyond the current end of the
// file read as zeros. Throws RunFailure on a read error.
void readAt(const InputFile& file, std::int64_t offset, std::span<char> out);
// A stretch of the file that holds no data, only zeros: a hole of a sparse
// file. `end` is INT64_MAX when it runs to the end of the file.
struct Hole {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
// The first hole at or after `offset` where the file system says (Linux),
// else none: an empty one at `length`. `length` is the file's length.
Hole nextHole(const InputFile& file, std::int64_t offset, std::int64_t length);
// Closes the file. Throws RunFailure if the close fails.
void closeFile(InputFile& file);

// A small file read whole.
struct FileContents {
  std::string bytes;
  FileIdentity identity;
  std::string hostPath;
  TextOrigin pathOrigin = TextOrigin::CommandLine;  // how messages show the path it was read by
};

// Reads the whole of a regular file, or of a pipe given as one of the
// process's own descriptors (/dev/fd/N), found by its DOS-form path;
// no more than `maxBytes` and one byte are ever read. A FIFO, socket or
// device named by a path is refused before it is opened, so that nothing
// planted there can hold the run. Throws RunFailure when it cannot be
// opened or read, is of another kind, or holds more than `maxBytes`.
FileContents readWholeFile(BoardPath path, std::string_view role, size_t maxBytes);
// The same for standard input, of any kind but a directory; shown as "-".
FileContents readStandardInput(std::string_view role, size_t maxBytes);

}  // namespace quillory
