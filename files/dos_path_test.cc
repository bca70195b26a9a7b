#include "files/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files/run_failure.h"
#include "testing/scratch_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::writeFile;

// Runs each case from inside a small tree:
//   bbs/mwork/users.dat, bbs/MWORK (a second spelling), Top.BBS, TOP.bbs, quillory.cfg
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path / "bbs" / "mwork");
    fs::create_directories(dir.path / "bbs" / "MWORK");
    writeFile(dir.file("bbs/mwork/users.dat"), "lower");
    writeFile(dir.file("bbs/MWORK/USERS.DAT"), "upper");
    writeFile(dir.file("Top.BBS"), "");
    writeFile(dir.file("TOP.bbs"), "");
    writeFile(dir.file("quillory.cfg"), "");
    oldDir = fs::current_path();
    fs::current_path(dir.path);
  }
  void TearDown() override { fs::current_path(oldDir); }

  ScratchDir dir;
  fs::path oldDir;
};

TEST_F(DosPathTest, FindsExistingFiles) {
  const std::string root = dir.path.string();
  const struct {
    std::string dos;
    std::optional<std::string> host;
  } cases[] = {
      {"QUILLORY.CFG", "quillory.cfg"},
      {"quillory.cfg", "quillory.cfg"},
      {"C:QUILLORY.CFG", "quillory.cfg"},
      {"quillory.cfg   ", "quillory.cfg"},
      {"BBS\\MWORK\\USERS.DAT", "bbs/MWORK/USERS.DAT"},  // exact match wins
      {"bbs\\mwork\\users.dat", "bbs/mwork/users.dat"},
      {"bbs\\Mwork\\Users.Dat", "bbs/MWORK/USERS.DAT"},  // first in byte order: "MWORK" < "mwork"
      {"bbs//\\\\mwork\\\\users.dat", "bbs/mwork/users.dat"},
      {".\\bbs\\..\\quillory.cfg", "./bbs/../quillory.cfg"},
      {"top.bbs", "TOP.bbs"},  // "TOP.bbs" < "Top.BBS"
      {"C:" + root + "\\QUILLORY.CFG", root + "/quillory.cfg"},
      {"D:/" + root.substr(1) + "/bbs/mwork/users.dat", root + "/bbs/mwork/users.dat"},
      {"missing.cfg", std::nullopt},
      {"bbs\\nowhere\\users.dat", std::nullopt},
      {"quillory.cfg\\users.dat", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"C:", std::nullopt},
      {"\\\\", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findExistingPath(c.dos), c.host) << "path: " << c.dos;
  }
}

TEST_F(DosPathTest, WritingReusesAMatchOrKeepsTheSpelling) {
  EXPECT_EQ(pathForWriting("top.bbs"), "TOP.bbs");
  EXPECT_EQ(pathForWriting("BBS\\New.Bbs "), "bbs/New.Bbs");
  EXPECT_EQ(pathForWriting("bbs\\mwork\\"), "bbs/mwork");
  EXPECT_THROW(pathForWriting("nowhere\\top.bbs"), RunFailure);
  EXPECT_THROW(pathForWriting(""), RunFailure);
  EXPECT_THROW(pathForWriting("C:  "), RunFailure);
}

}  // namespace
}  // namespace quillory
