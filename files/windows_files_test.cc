// The Windows side of files/ under a board's conditions: native paths with
// drive letters and CP437 names, a user file the board holds open, a
// bulletin a caller is being shown.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "base/run_failure.h"
#include "files/dos_path.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "files/windows_text.h"
#include "testing/file_calls.h"
#include "testing/scratch_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::failureOf;
using testing::ScratchDir;
using testing::writeWhole;
using testing::writeFile;
using testing::isFound;
using testing::problemOf;

// The scratch directory as the board's configuration would name it: CP437
// bytes, a drive letter, backslashes.
std::string dosPathOf(const fs::path& path) { return cp437FromWide(path.wstring()); }

void writeAt(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t entryCount(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

FileDescriptor openWith(const fs::path& path, DWORD access, DWORD share) {
  return FileDescriptor(
      CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(WindowsPathTest, DriveLettersBothSeparatorsAndCp437Names) {
  ScratchDir dir;
  const fs::path board = dir.path / wideFromCp437("\x8E" "RGER BBS");  // "ÄRGER BBS"
  fs::create_directories(board / "MWORK");
  writeAt(board / "MWORK" / "USERS.DAT", "users");
  const std::string root = dosPathOf(dir.path);
  ASSERT_TRUE(root.size() > 2 && root[1] == ':') << root;
  const struct {
    std::string dos;
    bool found;
  } cases[] = {
      {root + "\\\x8E" "RGER BBS\\MWORK\\USERS.DAT", true},
      {root + "/\x8E" "rger bbs/mwork/users.dat", true},         // the file system ignores case
      {root + "\\\\\x8E" "RGER BBS\\\\MWORK\\USERS.DAT   ", true},  // runs of separators, trailing blanks
      {root + "\\\x8E" "RGER BBS\\MWORK\\MISSING.DAT", false},
  };
  for (const auto& c : cases) {
    const HostPath host = lookUpDosPath(c.dos);
    EXPECT_EQ(problemOf(host), "") << c.dos;
    EXPECT_EQ(isFound(host), c.found) << c.dos;
  }
  EXPECT_EQ(readWholeFile(cases[1].dos, "the file", 100).bytes, "users");
  EXPECT_EQ(problemOf(lookUpDosPath(root + "\\NOWHERE\\USERS.DAT")), "no entry matching \"NOWHERE\" in " + root);
  EXPECT_EQ(problemOf(lookUpDosPath("C:")), "the path names no file");
}

TEST(WindowsPathTest, LongPathsWork) {
  ScratchDir dir;
  fs::path deep = dir.path;
  for (int i = 0; i < 12; ++i) deep /= std::wstring(30, static_cast<wchar_t>(L'a' + i));
  fs::create_directories(L"\\\\?\\" + deep.wstring());
  const std::string bulletin = dosPathOf(deep) + "\\TOP15.BBS";
  ASSERT_GT(bulletin.size(), 260u);
  writeWhole(bulletin, "long");
  EXPECT_EQ(readWholeFile(bulletin, "the file", 100).bytes, "long");
}

// The board keeps its user file open for writing while callers are on.
TEST(WindowsFilesTest, UserFileHeldOpenForWritingIsReadWithoutALock) {
  ScratchDir dir;
  writeFile(dir.file("USERS.DAT"), std::string(2048, 'u'));
  const FileDescriptor board = openWith(dir.path / "USERS.DAT", GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(board.isOpen());
  InputFile users = openForReading(dosPathOf(dir.path / "USERS.DAT"), "the user file");
  EXPECT_EQ(fileLength(users), 2048);
  std::string record(1024, '?');
  readAt(users, 1024, record);
  EXPECT_EQ(record, std::string(1024, 'u'));
  // The board may go on writing while it is read.
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(board.get(), "x", 1, &written, nullptr));
  closeFile(users);
}

// A caller being shown the old bulletin holds it open; the new one waits for
// it a little, then gives up with the old one whole.
TEST(WindowsFilesTest, BulletinHeldOpenByAReader) {
  ScratchDir dir;
  const std::string bulletin = dosPathOf(dir.path / "TOP15.BBS");
  writeFile(dir.file("TOP15.BBS"), "old");
  {
    const FileDescriptor reader = openWith(dir.path / "TOP15.BBS", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.isOpen());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(failureOf([&] { writeWhole(bulletin, "new"); }), "(no failure)");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(readFile(dir.file("TOP15.BBS")), "old");
    EXPECT_EQ(entryCount(dir.path), 1u);
  }
  // One that lets go soon is waited for.
  std::thread shortReader([&] {
    const FileDescriptor reader = openWith(dir.path / "TOP15.BBS", GENERIC_READ, FILE_SHARE_READ);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string failure = failureOf([&] { writeWhole(bulletin, "new"); });
  shortReader.join();
  EXPECT_EQ(failure, "(no failure)");
  EXPECT_EQ(readFile(dir.file("TOP15.BBS")), "new");
  EXPECT_EQ(entryCount(dir.path), 1u);
}

TEST(WindowsFilesTest, ProtectedFilesAreRefusedThroughAnyPath) {
  ScratchDir dir;
  writeFile(dir.file("USERS.DAT"), "data");
  const InputFile users = openForReading(dosPathOf(dir.path / "USERS.DAT"), "the user file");
  const ProtectedFile protectedFile{users.identity, "the user file"};
  for (const char* name : {"USERS.DAT", "users.dat"}) {
    EXPECT_NE(failureOf([&] { writeWhole(dosPathOf(dir.path) + "\\" + name, "x", {&protectedFile, 1}); })
                  .find("refusing to write the bulletin over the user file"),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(readFile(dir.file("USERS.DAT")), "data");
}

// A leading pair of separators is Windows' own: a long path, a share or a
// device, never folded into a path of the current drive.
TEST(WindowsPathTest, LongPathsSharesAndDevicesKeepTheirLeadingPair) {
  ScratchDir dir;
  writeWhole("\\\\?\\" + dosPathOf(dir.path) + "\\TOP15.BBS", "long form");
  EXPECT_EQ(readFile(dir.file("TOP15.BBS")), "long form");
  writeWhole("//?/" + dosPathOf(dir.path) + "/SLASHES.BBS", "slashes");
  EXPECT_EQ(readFile(dir.file("SLASHES.BBS")), "slashes");

  const std::string share = failureOf([] { writeWhole("\\\\nosuchserver\\share\\TOP15.BBS", "x"); });
  EXPECT_TRUE(share.starts_with("cannot write the bulletin \\\\nosuchserver\\share\\TOP15.BBS")) << share;

  // Reserved device names follow the rule for character devices: written
  // directly, never read as a configuration.
  for (const char* device : {"\\\\.\\NUL", "\\\\.\\nul", "NUL"}) {
    EXPECT_EQ(failureOf([&] { writeWhole(device, "into nothing"); }), "(no failure)") << device;
  }
  EXPECT_EQ(entryCount(dir.path), 2u);
  EXPECT_NE(failureOf([] { readWholeFile("NUL", "the configuration", 10); }), "(no failure)");
  for (const char* disk : {"\\\\.\\PhysicalDrive0", "\\\\.\\C:", "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\x"}) {
    EXPECT_EQ(failureOf([&] { writeWhole(disk, "x"); }),
              "cannot write the bulletin " + std::string(disk) + ": is a disk, a volume or a device that takes no text")
        << disk;
  }
}

}  // namespace
}  // namespace quillory
