/*
 * Checks which paths cutWhenTooLong() shortens, and where it cuts them.
 */
#include "files/file_failure.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(FileFailureTest, PathsRefusedForTheirLengthAreCut) {
  // The 100th byte is the first half of the two-byte letter, so 99 remain.
  const std::string longPath = std::string(99, 'a') + "\xC3\x9C" + std::string(5000, 'b');
  EXPECT_EQ(cutWhenTooLong(longPath), std::string(99, 'a') + "...");  // Ü not cut in half
  const std::string longName = "BBS\\" + std::string(300, 'n');
  EXPECT_EQ(cutWhenTooLong(longName), longName.substr(0, 100) + "...");
  // 204 bytes, but within both limits.
  const std::string fine = "BBS\\" + std::string(200, 'n');
  EXPECT_EQ(cutWhenTooLong(fine), fine);
}

}  // namespace
}  // namespace quillory
