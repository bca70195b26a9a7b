// Installing puts both programs, their manual pages and the documentation
// where a Debian system looks for them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "testing/board.h"
#include "view/png_view.h"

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
  for (const char* doc : {"README.md.gz", "examples/QUILLORY.CFG", "copyright", "changelog.gz"}) {
    EXPECT_TRUE(fs::exists(prefix.path / "share/doc/quillory" / doc)) << doc;
  }
  for (const char* unit : {"quillory@.service", "quillory@.timer"}) {
    EXPECT_TRUE(fs::exists(prefix.path / "lib/systemd/system" / unit)) << unit;
  }
  EXPECT_NE(readFile((prefix.path / "lib/systemd/system/quillory@.service").string())
                .find("\nExecStart=" + (prefix.path / "bin/quillory").string() + " --quiet %f/QUILLORY.CFG\n"),
            std::string::npos);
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
  // The viewer's page offers --png only where the viewer installed draws pictures.
  const RunResult page =
      runProgram("/bin/gzip", prefix.path.string(), {"-dc", (prefix.path / "share/man/man1/quillory-view.1.gz").string()});
  ASSERT_EQ(page.status, 0) << page.err;
  EXPECT_EQ(page.out.find("\\-\\-png") != std::string::npos, view::pngAvailable());
  EXPECT_EQ(page.out.find("\n.\\\" [picture\n"), std::string::npos);
  EXPECT_EQ(page.out.find("\n.\\\" picture]\n"), std::string::npos);
  EXPECT_NE(page.out.find("\\-\\-html"), std::string::npos);
  // The example board runs as it is, and the README's picture is beside it.
  EXPECT_TRUE(fs::exists(prefix.path / "share/doc/quillory/docs/sample-bulletin.png"));
  EXPECT_FALSE(fs::exists(prefix.path / "share/doc/quillory/QUILLORY.CFG")) << "one sample configuration, the example's";
  ScratchDir board;
  fs::copy(prefix.path / "share/doc/quillory/examples", board.path, fs::copy_options::recursive);
  const RunResult example = runProgram((prefix.path / "bin/quillory").string(), board.path.string(), {"--quiet"});
  EXPECT_EQ(example.status, 0) << example.err;
  EXPECT_EQ(example.out + example.err, "");
  EXPECT_TRUE(fs::exists(board.path / "TOP15.BBS"));
}

// The uninstall target takes away every file `cmake --install` put under
// the prefix, and says so of each.
TEST(InstallTest, UninstallLeavesNoFileUnderThePrefix) {
  ScratchDir prefix;
  const RunResult install =
      runProgram(CMAKE_COMMAND, prefix.path.string(), {"--install", QUILLORY_BUILD_DIR, "--prefix", prefix.path.string()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  ASSERT_TRUE(fs::exists(prefix.path / "bin/quillory"));
  const RunResult uninstall =
      runProgram(CMAKE_COMMAND, prefix.path.string(), {"--build", QUILLORY_BUILD_DIR, "--target", "uninstall"});
  EXPECT_EQ(uninstall.status, 0) << uninstall.out << uninstall.err;
  EXPECT_NE(uninstall.out.find("-- removed " + (prefix.path / "bin/quillory").string() + "\n"), std::string::npos)
      << uninstall.out;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(prefix.path)) {
    if (!entry.is_directory()) left.push_back(entry.path().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(prefix.path / "share/doc/quillory"));
  EXPECT_FALSE(fs::exists(prefix.path / "lib/systemd/system"));
}

// The service runs quillory where it was installed, whatever the prefix.
TEST(InstallTest, ServiceRunsTheProgramUnderItsPrefix) {
  ScratchDir root;
  for (const char* prefix : {"usr/local", "opt/quillory"}) {
    const fs::path under = root.path / prefix;
    const RunResult install =
        runProgram(CMAKE_COMMAND, root.path.string(), {"--install", QUILLORY_BUILD_DIR, "--prefix", under.string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const std::string unit = readFile((under / "lib/systemd/system/quillory@.service").string());
    EXPECT_NE(unit.find("\nExecStart=" + (under / "bin/quillory").string() + " --quiet %f/QUILLORY.CFG\n"),
              std::string::npos)
        << prefix;
    EXPECT_EQ(unit.find("/usr/bin/quillory"), std::string::npos) << prefix;
  }
}

// The systemd template units as shipped, for a board in a scratch folder:
// valid, and sandboxed below the exposure that systemd-analyze calls medium.
// Where the tool is missing this skips, but not under CI, whose install must
// not turn it into a skip.
TEST(InstallTest, SystemdTemplateUnitsAreValidAndSandboxed) {
  if (access("/usr/bin/systemd-analyze", X_OK) != 0) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true") FAIL() << "systemd-analyze is missing under CI";
    GTEST_SKIP() << "systemd-analyze is not installed";
  }
  ScratchDir units;
  std::string service = readFile(std::string(QUILLORY_SOURCE_DIR) + "/contrib/systemd/quillory@.service");
  const std::string shipped = "ExecStart=/usr/bin/quillory ";
  ASSERT_NE(service.find(shipped), std::string::npos);
  service.replace(service.find(shipped), shipped.size(), "ExecStart=" + std::string(QUILLORY_BINARY) + " ");
  writeFile(units.file("quillory@.service"), service);
  fs::copy(std::string(QUILLORY_SOURCE_DIR) + "/contrib/systemd/quillory@.timer", units.path / "quillory@.timer");
  // The instance names the board's directory, as systemd-escape --path makes it.
  const RunResult escaped = runProgram("/usr/bin/systemd-escape", units.path.string(), {"--path", units.path.string()});
  ASSERT_EQ(escaped.status, 0) << escaped.err;
  const std::string instance = escaped.out.substr(0, escaped.out.find('\n'));
  const std::string unit = "quillory@" + instance + ".service";
  const RunResult verify = runProgram("/usr/bin/systemd-analyze", units.path.string(),
                                      {"verify", "--man=no", unit, "quillory@" + instance + ".timer"});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.err, "");
  // The offline check reads the instance's own file.
  writeFile(units.file(unit), service);
  const RunResult security =
      runProgram("/usr/bin/systemd-analyze", units.path.string(), {"security", "--offline=yes", "--no-pager", units.file(unit)});
  const std::string overall = "Overall exposure level for " + unit + ": ";
  const size_t at = security.out.find(overall);
  ASSERT_NE(at, std::string::npos) << security.out << security.err;
  const double exposure = std::stod(security.out.substr(at + overall.size()));
  EXPECT_LT(exposure, 2.0) << security.out;
}

}  // namespace
}  // namespace quillory
