#include "files/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/run_failure.h"
#include "testing/scratch_dir.h"

namespace quillory {
namespace {

using testing::ScratchDir;
using testing::writeFile;

TEST(InputFileTest, MissingFileFailsAndCreatesNothing) {
  ScratchDir dir;
  EXPECT_THROW(openForReading(dir.file("absent.dat")), RunFailure);
  EXPECT_FALSE(std::filesystem::exists(dir.file("absent.dat")));
}

TEST(InputFileTest, DirectoryIsNotAFile) {
  ScratchDir dir;
  EXPECT_THROW(openForReading(dir.path.string()), RunFailure);
}

TEST(InputFileTest, ReadsBytesInOrderToTheEnd) {
  ScratchDir dir;
  writeFile(dir.file("f"), std::string("a\0\xFF", 3));
  InputFile file = openForReading(dir.file("f"));
  EXPECT_EQ(fileLength(file), 3);
  EXPECT_EQ(readByte(file), 'a');
  EXPECT_EQ(readByte(file), 0);
  EXPECT_EQ(readByte(file), 0xFF);
  EXPECT_EQ(readByte(file), -1);
  EXPECT_EQ(readByte(file), -1);
  closeFile(file);
}

TEST(InputFileTest, ReadAtPastTheEndGivesZeros) {
  ScratchDir dir;
  writeFile(dir.file("f"), std::string(1124, 'x'));
  InputFile file = openForReading(dir.file("f"));
  std::string record(1024, '?');
  readAt(file, 1024, record);
  EXPECT_EQ(record, std::string(100, 'x') + std::string(924, '\0'));
  readAt(file, 4096, record);
  EXPECT_EQ(record, std::string(1024, '\0'));
}

TEST(InputFileTest, FileThatShrinksAfterOpeningReadsAsZeros) {
  ScratchDir dir;
  writeFile(dir.file("f"), std::string(2048, 'x'));
  InputFile file = openForReading(dir.file("f"));
  ASSERT_EQ(fileLength(file), 2048);
  ASSERT_EQ(truncate(dir.file("f").c_str(), 1500), 0);
  std::string record(1024, '?');
  readAt(file, 1024, record);
  EXPECT_EQ(record, std::string(476, 'x') + std::string(548, '\0'));
}

TEST(InputFileTest, CloseAllClosesWhatIsStillOpen) {
  ScratchDir dir;
  writeFile(dir.file("f"), "abc");
  InputFile file = openForReading(dir.file("f"));
  ASSERT_TRUE(file.fd.isOpen());
  closeAll();
  EXPECT_FALSE(file.fd.isOpen());
}

}  // namespace
}  // namespace quillory
