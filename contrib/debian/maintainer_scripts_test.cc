// The package's maintainer scripts, run in a scratch root against stubs of
// systemctl and the debhelper tools that record their calls: what each of
// install, upgrade, remove and purge does to the boards' timers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/board.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

// In a systemd instance name "-" stands for "/", so the first one is the board in
// /home/sysop/dos/BBS. Expected calls are built in this order and compared as one text, so the
// order here must match the one in which the scripts handle the timers.
constexpr const char* kTimers[] = {"quillory@home-sysop-dos-BBS.timer", "quillory@srv-bbs.timer"};

class MaintainerScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path wants = root.path / "etc/systemd/system/timers.target.wants";
    fs::create_directories(wants);
    for (const char* timer : kTimers) fs::create_symlink("/usr/lib/systemd/system/quillory@.timer", wants / timer);
    fs::create_symlink("/usr/lib/systemd/system/other.timer", wants / "other.timer");
    // A service manager runs there.
    fs::create_directories(root.path / "run/systemd/system");
    fs::create_directories(stubs.path / "all");
    for (const char* tool : {"systemctl", "deb-systemd-helper", "deb-systemd-invoke"}) stub("all", tool);
  }

  // A stub that records its name and arguments, one call a line.
  void stub(const std::string& set, const std::string& name) {
    const std::string path = (stubs.path / set / name).string();
    // The name and the log path are fixed now, while "$*" is left for the shell to fill in at each
    // call. Appending keeps earlier calls of the same run, in order.
    writeFile(path, "#!/bin/sh\necho \"" + name + " $*\" >> " + log() + "\n");
    chmod(path.c_str(), 0755);
  }
  std::string log() const { return stubs.file("calls"); }

  // Runs a maintainer script as dpkg would, with the stubs first on PATH;
  // returns the calls it made.
  std::string run(const std::string& script, const std::vector<std::string>& args) {
    fs::remove(log());
    std::string command = "PATH=" + (stubs.path / "all").string() + ":/usr/bin:/bin" +
                          " DPKG_ROOT=" + root.path.string() + " /bin/sh " + std::string(QUILLORY_SOURCE_DIR) +
                          "/contrib/debian/" + script;
    for (const std::string& arg : args) command += " " + arg;
    const RunResult result = runProgram("/bin/sh", root.path.string(), {"-c", command});
    EXPECT_EQ(result.status, 0) << script << ": " << result.err;
    return fs::exists(log()) ? readFile(log()) : "";
  }
  bool enabled(const char* timer) const {
    return fs::is_symlink(root.path / "etc/systemd/system/timers.target.wants" / timer);
  }

  ScratchDir root;
  ScratchDir stubs;
};

TEST_F(MaintainerScriptsTest, InstallAndUpgradeStartAndStopNothing) {
  EXPECT_EQ(run("postinst", {"configure"}), "systemctl daemon-reload\n");
  // Going from one version to the next runs prerm with "upgrade", which must not stop a timer, and
  // then postinst with the old version as an extra argument.
  EXPECT_EQ(run("prerm", {"upgrade", "1.0.1"}), "");
  EXPECT_EQ(run("postinst", {"configure", "1.0.0"}), "systemctl daemon-reload\n");
  for (const char* timer : kTimers) EXPECT_TRUE(enabled(timer)) << timer;
  // Without a service manager (a chroot being set up), nothing is called.
  fs::remove(root.path / "run/systemd/system");
  EXPECT_EQ(run("postinst", {"configure"}), "");
}

TEST_F(MaintainerScriptsTest, RemovalStopsAndDisablesEveryBoardsTimer) {
  std::string expected;
  for (const char* timer : kTimers) {
    // Each timer is stopped before it is disabled, and one timer is finished before the next
    // begins.
    expected += "deb-systemd-invoke stop " + std::string(timer) + "\ndeb-systemd-helper disable " + timer + "\n";
  }
  EXPECT_EQ(run("prerm", {"remove"}), expected);
  // The stubs only write to the log, so the links can be gone only because the script removed them
  // itself.
  for (const char* timer : kTimers) EXPECT_FALSE(enabled(timer)) << timer;
  EXPECT_TRUE(fs::is_symlink(root.path / "etc/systemd/system/timers.target.wants/other.timer"));
  EXPECT_EQ(run("postrm", {"remove"}), "systemctl daemon-reload\n");
}

// An entry of a timer's name that cannot be removed holds up none of the others.
TEST_F(MaintainerScriptsTest, RemovalGoesOnPastAnEntryItCannotRemove) {
  const char* stuck = "quillory@a-bbs.timer";
  fs::create_directories(root.path / "etc/systemd/system/timers.target.wants" / stuck / "inside");
  std::string expected;
  for (const char* timer : {stuck, kTimers[0], kTimers[1]}) {
    expected += "deb-systemd-invoke stop " + std::string(timer) + "\ndeb-systemd-helper disable " + timer + "\n";
  }
  EXPECT_EQ(run("prerm", {"remove"}), expected);
  for (const char* timer : kTimers) EXPECT_FALSE(enabled(timer)) << timer;
  EXPECT_TRUE(fs::is_directory(root.path / "etc/systemd/system/timers.target.wants" / stuck));
}

// The armhf package's preinst, with the uname it calls replaced: it refuses
// a first Pi (ARMv6) with the file to take instead, and nothing else.
TEST_F(MaintainerScriptsTest, ArmhfPackageRefusesAnArmv6Pi) {
  const std::string preinst = std::string(QUILLORY_BUILD_DIR) + "/debian/preinst";
  const std::string refusal =
      "quillory: this package needs an ARMv7 or later (a Pi 2 or newer); on a Pi Zero or Pi 1 use "
      "quillory-1.0.0-linux-armv6l-static.tar.gz\n";
  const struct {
    std::string machine;
    std::string environment;
    int status;
  } cases[] = {
      {"armv6l", "", 1},      {"armv5tel", "", 1}, {"armv7l", "", 0},
      {"aarch64", "", 0},     {"armv6l", "DPKG_ROOT=/srv/image", 0},
      {"armv6l", "QUILLORY_SKIP_CPU_CHECK=1", 0},
  };
  for (const auto& c : cases) {
    writeFile(stubs.file("all/uname"), "#!/bin/sh\necho " + c.machine + "\n");
    chmod(stubs.file("all/uname").c_str(), 0755);
    const RunResult result = runProgram(
        "/bin/sh", root.path.string(),
        {"-c", "PATH=" + (stubs.path / "all").string() + ":/usr/bin:/bin " + c.environment + " /bin/sh " + preinst + " install"});
    EXPECT_EQ(result.status, c.status) << c.machine << " " << c.environment;
    EXPECT_EQ(result.err, c.status == 0 ? "" : refusal) << c.machine;
  }
}

TEST_F(MaintainerScriptsTest, PurgeForgetsWhatTheHelperRecorded) {
  const fs::path state = root.path / "var/lib/systemd/deb-systemd-helper-enabled";
  fs::create_directories(state);
  // Purging finds the timers through these state files, one for each, named after the timer with
  // ".dsh-also" added; their content is left empty.
  for (const char* timer : kTimers) writeFile((state / (std::string(timer) + ".dsh-also")).string(), "");
  std::string expected = "systemctl daemon-reload\n";
  for (const char* timer : kTimers) expected += "deb-systemd-helper purge " + std::string(timer) + "\n";
  EXPECT_EQ(run("postrm", {"purge"}), expected);
}

// The README's command, for a board of its own, names that board's
// directory as the instance.
TEST_F(MaintainerScriptsTest, ReadmesEnableCommandNamesTheBoard) {
  // The real systemd-escape is needed, because the test checks its output by turning it back into
  // a path.
  if (access("/usr/bin/systemd-escape", X_OK) != 0) GTEST_SKIP() << "systemd-escape is not installed";
  const std::string readme = readFile(std::string(QUILLORY_SOURCE_DIR) + "/README.md");
  const std::string shown = "systemctl enable --now quillory@$(systemd-escape --path /srv/bbs).timer";
  ASSERT_NE(readme.find("sudo " + shown), std::string::npos);
  ScratchDir board;
  std::string command = shown;
  // The 8 is the length of "/srv/bbs". Only the directory changes, so the rest of the command runs
  // as the README shows it.
  command.replace(command.find("/srv/bbs"), 8, board.path.string());
  const RunResult enabled =
      runProgram("/bin/sh", board.path.string(), {"-c", "PATH=" + (stubs.path / "all").string() + ":/usr/bin:/bin " + command});
  ASSERT_EQ(enabled.status, 0) << enabled.err;
  const std::string calls = readFile(log());
  const std::string prefix = "systemctl enable --now quillory@";
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // It must hold before the instance is cut out by the prefix's length.
  ASSERT_EQ(calls.rfind(prefix, 0), 0u) << calls;
  const std::string instance = calls.substr(prefix.size(), calls.find(".timer") - prefix.size());
  const RunResult unescaped = runProgram("/usr/bin/systemd-escape", board.path.string(), {"--unescape", "--path", instance});
  EXPECT_EQ(unescaped.out, board.path.string() + "\n");
}

}  // namespace
}  // namespace quillory
