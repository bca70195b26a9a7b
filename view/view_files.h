#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace quillory::view {

// A bulletin is a few kilobytes; nothing past this is ever read.
inline constexpr size_t kMaxBulletinBytes = 16 * 1024 * 1024;

struct Bulletin {
  std::string bytes;
  dev_t device = 0;
  ino_t inode = 0;
};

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

}  // namespace quillory::view
