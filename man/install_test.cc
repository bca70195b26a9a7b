// Installing puts both programs, their manual pages and the documentation
// where a Debian system looks for them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/board.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

TEST(InstallTest, ProgramsAndManualPagesUnderThePrefix) {
  ScratchDir prefix;
  const RunResult install =
      runProgram(CMAKE_COMMAND, prefix.path.string(), {"--install", QUILLORY_BUILD_DIR, "--prefix", prefix.path.string()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* program : {"bin/quillory", "bin/quillory-view"}) {
    EXPECT_EQ(access((prefix.path / program).c_str(), X_OK), 0) << program;
  }
  for (const char* doc : {"README.md", "QUILLORY.CFG", "quillory.service", "quillory.timer", "copyright",
                          "changelog.gz"}) {
    EXPECT_TRUE(fs::exists(prefix.path / "share/doc/quillory" / doc)) << doc;
  }
  for (const char* page : {"share/man/man1/quillory.1.gz", "share/man/man1/quillory-view.1.gz"}) {
    ASSERT_TRUE(fs::exists(prefix.path / page)) << page;
    if (access("/usr/bin/man", X_OK) != 0) continue;
    const RunResult shown = runProgram("/usr/bin/man", prefix.path.string(), {"--warnings", "-l", (prefix.path / page).string()});
    EXPECT_EQ(shown.status, 0) << page;
    EXPECT_EQ(shown.err, "") << page;
    EXPECT_NE(shown.out.find("EXIT STATUS"), std::string::npos) << page;
  }
  EXPECT_EQ(runProgram((prefix.path / "bin/quillory-view").string(), prefix.path.string(), {"--version"}).out,
            "quillory-view 1.0.0\n");
}

}  // namespace
}  // namespace quillory
