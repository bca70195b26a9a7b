#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillory::view {

// A bulletin is a few kilobytes; nothing past this is ever read.
inline constexpr size_t kMaxBulletinBytes = 16 * 1024 * 1024;

struct Bulletin {
  std::string bytes;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// The files and the terminal of quillory-view, one .cc per platform.

// Reads the bulletin at `path`, found as quillory finds its files (a DOS-form
// path, names matched ignoring case when there is no exact match). Throws
// ViewError when it cannot be read or is larger than kMaxBulletinBytes.
Bulletin readBulletin(const std::string& path);

// Writes an output file whole: `write` fills a temporary file beside `path`,
// which then replaces it, so a failure leaves any old file as it was.
// Refuses to write over the bulletin itself. Throws ViewError.
void writeOutputFile(const std::string& path, const Bulletin& bulletin,
                     const std::function<void(const std::string& temporaryPath)>& write);

// Writes `bytes` to the file at `path`; throws ViewError naming `shownPath`.
void writeBytesTo(const std::string& path, std::string_view bytes, const std::string& shownPath);

// Whether standard output, or input, is a terminal.
bool outputIsTerminal();
bool inputIsTerminal();
// Readies the terminal for UTF-8 text and, with `colours`, escape sequences.
void prepareTerminal(bool colours);

}  // namespace quillory::view
