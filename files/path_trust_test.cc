#include "files/path_trust.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(PathTrustTest, WhoBesidesRootCanChangeAFileOrDirectory) {
  const struct {
    FileOwnership file;
    ChangedBy by;
  } cases[] = {
      {{0, 0, 040755}, ChangedBy::NoOne},
      {{0, 0, 0100644}, ChangedBy::NoOne},
      {{0, 0, 040775}, ChangedBy::Group},  // root's own group counts too
      {{0, 2000, 040775}, ChangedBy::Group},
      {{0, 0, 0100664}, ChangedBy::Group},
      {{0, 2000, 040755}, ChangedBy::NoOne},
      {{0, 0, 040777}, ChangedBy::Everyone},
      {{0, 0, 0100646}, ChangedBy::Everyone},
      {{0, 0, 041777}, ChangedBy::Everyone},  // sticky, as /tmp: others still add entries
      {{0, 0, 041775}, ChangedBy::Group},
      {{0, 0, 041755}, ChangedBy::NoOne},
      {{2001, 2000, 040755}, ChangedBy::Owner},
      {{2001, 2000, 040555}, ChangedBy::Owner},  // its owner may make it writable
      {{2001, 2000, 041777}, ChangedBy::Owner},  // and rename anything in it, sticky or not
      {{0, 0, 0010600}, ChangedBy::NoOne},      // a pipe of the program's own
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whoCanChange(c.file), c.by) << std::oct << c.file.mode << " " << std::dec << c.file.user;
  }
}

TEST(PathTrustTest, StickyFolderHoldsForRootOnlyRootsOwnEntries) {
  EXPECT_TRUE(isOpenStickyFolder({0, 0, 041777}));
  EXPECT_TRUE(isOpenStickyFolder({0, 2000, 041770}));
  EXPECT_FALSE(isOpenStickyFolder({0, 0, 041755}));     // no other account may add to it
  EXPECT_FALSE(isOpenStickyFolder({2001, 0, 041777}));  // its owner may do anything in it
  EXPECT_FALSE(isOpenStickyFolder({0, 0, 040777}));
  const FileOwnership tmp{0, 0, 041777};
  EXPECT_TRUE(holdsForRoot(tmp, {0, 2000, 0100600}));
  EXPECT_FALSE(holdsForRoot(tmp, {2001, 0, 0100600}));
}

TEST(PathTrustTest, ModeAsLsShowsIt) {
  const struct {
    std::uint32_t mode;
    std::string text;
  } cases[] = {
      {040755, "drwxr-xr-x"}, {0100644, "-rw-r--r--"}, {041777, "drwxrwxrwt"}, {041776, "drwxrwxrwT"},
      {0104755, "-rwsr-xr-x"}, {0102644, "-rw-r-Sr--"}, {0120777, "lrwxrwxrwx"}, {010600, "prw-------"},
      {020666, "crw-rw-rw-"}, {060660, "brw-rw----"}, {0140755, "srwxr-xr-x"},
  };
  for (const auto& c : cases) EXPECT_EQ(modeText(c.mode), c.text) << std::oct << c.mode;
}

}  // namespace
}  // namespace quillory
