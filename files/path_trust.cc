#include "files/path_trust.h"

namespace quillory {
namespace {

// The bits of st_mode that matter here, as every POSIX system numbers them.
constexpr std::uint32_t kKindMask = 0170000;
constexpr std::uint32_t kSticky = 01000;
constexpr std::uint32_t kGroupWrite = 020;
constexpr std::uint32_t kOthersWrite = 02;
constexpr std::uint32_t kRootId = 0;

char kindLetter(std::uint32_t mode) {
  switch (mode & kKindMask) {
    case 0040000:
      return 'd';
    case 0120000:
      return 'l';
    case 0010000:
      return 'p';
    case 0020000:
      return 'c';
    case 0060000:
      return 'b';
    case 0140000:
      return 's';
    default:
      return '-';
  }
}

// "rwx" for one class, with the special bit `special` shown in the x place as `set` (or its capital without x).
void appendClass(std::string& text, std::uint32_t bits, bool special, char set) {
  text.push_back(bits & 4 ? 'r' : '-');
  text.push_back(bits & 2 ? 'w' : '-');
  const bool execute = bits & 1;
  if (special) {
    text.push_back(execute ? set : static_cast<char>(set - 'a' + 'A'));
  } else {
    text.push_back(execute ? 'x' : '-');
  }
}

}  // namespace

ChangedBy whoCanChange(const FileOwnership& file) {
  if (file.user != kRootId) return ChangedBy::Owner;
  if (file.mode & kOthersWrite) return ChangedBy::Everyone;
  if (file.mode & kGroupWrite) return ChangedBy::Group;
  return ChangedBy::NoOne;
}

bool isOpenStickyFolder(const FileOwnership& folder) {
  return folder.user == kRootId && (folder.mode & kSticky) && (folder.mode & (kGroupWrite | kOthersWrite));
}

bool holdsForRoot(const FileOwnership& folder, const FileOwnership& entry) {
  return entry.user == kRootId || entry.user == folder.user;
}

std::string modeText(std::uint32_t mode) {
  std::string text(1, kindLetter(mode));
  appendClass(text, (mode >> 6) & 7, mode & 04000, 's');
  appendClass(text, (mode >> 3) & 7, mode & 02000, 's');
  appendClass(text, mode & 7, mode & 01000, 't');
  return text;
}

}  // namespace quillory
