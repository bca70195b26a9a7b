// .ci/run through a copy of its tree: its host stages are the lines of
// .ci/hosts, and it installs packages only when asked.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/board.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

class CiRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
    // What .ci/run reads before its stages build anything, committed, as it tests the last commit.
    const fs::path source = QUILLORY_SOURCE_DIR;
    for (const char* path : {".ci", "cmake", "CMakeLists.txt"}) {
      fs::copy(source / path, tree.path / path, fs::copy_options::recursive);
    }
    // Stand-ins for the package tools, which only say they were asked,
    // and for cmake, which stops a stage at its first step.
    fs::create_directory(fakes.path / "bin");
    for (const char* tool : {"apt-get", "dpkg", "sudo"}) fake(tool, 0);
    fake("dpkg-query", 1);  // nothing is installed
    fake("cmake", 3);
  }
  void fake(const std::string& tool, int status) {
    const std::string path = fakes.file("bin/" + tool);
    writeFile(path, "#!/bin/sh\necho \"" + tool + " $*\" >> '" + fakes.file("asked") + "'\nexit " +
                        std::to_string(status) + "\n");
    chmod(path.c_str(), 0755);
  }
  void commit() {
    const std::string git = "git -C '" + tree.path.string() + "' ";
    ASSERT_EQ(system((git + "init -q && " + git + "add -A && " + git +
                      "-c user.name=ci -c user.email=ci@example.org commit -qm tree > /dev/null")
                         .c_str()),
              0);
  }
  // .ci/run with `args`, the fakes first on the PATH; CI set as `ci` says.
  RunResult ciRun(const std::string& args, bool ci) {
    const std::string line = std::string(ci ? "CI=true " : "") + "PATH='" + fakes.file("bin") + "':\"$PATH\" bash .ci/run " +
                             args + " < /dev/null 2>&1";
    return runProgram("/bin/sh", tree.path.string(), {"-c", std::string(ci ? "" : "unset CI; ") + line});
  }
  std::string asked() const { return fs::exists(fakes.file("asked")) ? readFile(fakes.file("asked")) : ""; }

  ScratchDir tree;
  ScratchDir fakes;
};

// A line added to .ci/hosts (here a second name for the arm64 toolchain)
// is a stage: listed among the others and run by its name.
TEST_F(CiRunTest, AHostIsOneLineOfTheTable) {
  const std::string hosts = tree.file(".ci/hosts");
  writeFile(hosts, readFile(hosts) + "arm64b cmake/linux-aarch64.cmake - quick - - - qemu-aarch64\n");
  commit();
  const RunResult list = ciRun("--list", false);
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_NE(list.out.find("\nwin32\narm64b\nsanitizers\n"), std::string::npos) << list.out;
  const RunResult started = ciRun("--no-install arm64b", true);
  EXPECT_EQ(started.status, 3) << started.out;
  EXPECT_NE(started.out.find("\n== arm64b\n"), std::string::npos) << started.out;
  EXPECT_NE(asked().find("cmake -S . -B build-arm64b -DCMAKE_BUILD_TYPE=Release --toolchain cmake/linux-aarch64.cmake"),
            std::string::npos)
      << asked();
}

// Packages are installed under CI or when asked, never because root runs
// .ci/run without a terminal, and never with --no-install.
TEST_F(CiRunTest, PackagesOnlyWhenAsked) {
  commit();
  for (const auto& [args, ci] : {std::pair<std::string, bool>{"arm64", false}, {"--no-install arm64", true}}) {
    const RunResult run = ciRun(args, ci);
    EXPECT_EQ(run.status, 3) << args << run.out;
    EXPECT_EQ(asked().find("apt-get"), std::string::npos) << args << ": " << asked();
    EXPECT_EQ(asked().find("dpkg"), std::string::npos) << args << ": " << asked();
  }
  const RunResult installing = ciRun("arm64", true);
  EXPECT_NE(asked().find("apt-get install -y -q"), std::string::npos) << installing.out << asked();
}

}  // namespace
}  // namespace quillory
