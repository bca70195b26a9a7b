// The user-file pass on files: records counted at the open, files of the
// wrong kind, and runs of the real binary on user files built in the test.

#include "userfile/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>

#include "base/run_failure.h"
#include "testing/board.h"
#include "testing/expected_bulletin.h"
#include "testing/file_calls.h"
#include "testing/plain_pass.h"

namespace quillory {
namespace {

using namespace quillory::testing;

// Counts the looks the spinner is given, one per chunk read.
struct FrameCount {
  size_t looks = 0;
  FrameSink sink;
  // The sink carries a pointer back to this object, so that `check`, a plain function pointer that
  // can capture nothing, finds the counter through `context`.
  FrameCount() {
    sink.context = this;
    sink.check = [](FrameSink& frames) { ++static_cast<FrameCount*>(frames.context)->looks; };
  }
  // A copy's `context` would still point at the object copied from, and its looks would be counted
  // there.
  FrameCount(const FrameCount&) = delete;
};

TEST(ScanRecordsTest, RecordsCountedAtTheOpenReadAsZerosOnceTheFileShrinks) {
  ScratchDir dir;
  UserFileBuilder users;
  users.addRecord("One", "", {.calls = 5, .uploads = 5})
      .addRecord("Two", "", {.calls = 7, .uploads = 7})
      .addRecord("Three", "", {.calls = 9, .uploads = 9});
  writeFile(dir.file("users.dat"), users.bytes);
  const UserFile file = openUserFile(openForReading({dir.file("users.dat")}, "the user file"));
  ASSERT_EQ(file.recordCount, 3);
  // Record 2 loses everything from its uploads on, record 3 all of it.
  std::filesystem::resize_file(dir.path / "users.dat", 1024 + 420);
  TopTables tables;
  FrameCount frames;
  ExcludedNames none;
  scanRecords(file, "", none, tables, frames.sink);
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 1).name, "Two");
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 2).name, "One");
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 3).value, 0.0f);
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Uploads), 1).name, "One");
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Uploads), 2).value, 0.0f);
  EXPECT_EQ(frames.sink.records, 3u);
  EXPECT_EQ(frames.looks, 1u);
}

// The pass against the plain record-by-record one (testing/plain_pass.h),
// at the float rounding points.
TEST(ScanRecordsTest, MatchesAPlainRecordByRecordPass) {
  ScratchDir dir;
  std::mt19937 random(2026);
  // Values where neighbouring counters round to the same float, ties, and orders.
  const auto clusteredAt = [&](std::int32_t base) {
    return [&random, base](int) { return base + (static_cast<std::int32_t>(random() % 17) - 8); };
  };
  const auto ties = [&](int) { return static_cast<std::int32_t>(random() % 4) * 1000; };
  const auto rising = [&](int i) { return (1 << 24) - 600 + i * 3; };
  const auto falling = [&](int i) { return 2147483647 - i; };
  const auto anything = [&](int) { return static_cast<std::int32_t>(random()); };
  const std::vector<std::pair<std::string, std::function<std::int32_t(int)>>> orders = {
      {"at 2^24", clusteredAt(1 << 24)}, {"at 2^25", clusteredAt(1 << 25)}, {"at 2^30", clusteredAt(1 << 30)},
      {"below 2^31", clusteredAt(2147483647 - 8)}, {"ties", ties}, {"rising", rising}, {"falling", falling}, {"random", anything}};
  for (const auto& [label, valueOf] : orders) {
    for (const int nameless : {-1, 200}) {  // a record without a NUL in its name, mid-chunk
      UserFileBuilder users;
      const int count = 300;  // ends within the third chunk of 128
      for (int i = 0; i < count; ++i) {
        const Counters c{static_cast<std::int32_t>(random() % 40000) - 3000, valueOf(i), valueOf(i), valueOf(i),
                         valueOf(i), valueOf(i)};
        users.addRecord(i == nameless ? std::string(61, 'X') : "user " + std::to_string(i), "", c);
      }
      const PlainPass reference = plainPass(users.bytes, "", {});
      writeFile(dir.file("users.dat"), users.bytes);
      const UserFile file = openUserFile(openForReading({dir.file("users.dat")}, "the user file"));
      TopTables tables;
      FrameCount frames;
      ExcludedNames none;
      try {
        scanRecords(file, "", none, tables, frames.sink);
      } catch (const RunFailure&) {
        EXPECT_EQ(nameless, 200) << label;
      }
      for (size_t t = 0; t < reference.tables.size(); ++t) {
        for (int slot = 1; slot <= kTopSlots; ++slot) {
          const TopEntry got = entry(tables[t], slot);
          const auto& want = reference.tables[t].slots[static_cast<size_t>(slot - 1)];
          EXPECT_EQ(got.value, want.first) << label << ", table " << t + 1 << ", slot " << slot;
          EXPECT_EQ(got.name, want.second) << label << ", table " << t + 1 << ", slot " << slot;
        }
      }
    }
  }
}

// The same on boards where every record is a candidate and names share
// their first bytes: counters past a float's precision, excluded names on a
// rising board, names that share 8 and 16 bytes with excluded ones.
TEST(ScanRecordsTest, MatchesAPlainPassWhereEveryRecordIsACandidate) {
  ScratchDir dir;
  std::mt19937 random(2027);
  std::vector<std::string> prefixed;
  for (int i = 1; i <= 48; ++i) prefixed.push_back("Zero Cool Test " + std::to_string(i));
  std::vector<std::string> early = {"Zero Cool 3", "zero cool 17", "ZERO COOL 299", "Zero Cool 1000"};
  std::vector<std::string> sharing = prefixed;
  sharing.push_back("Zero Cool Tes");
  sharing.push_back("zero cool 150");
  const auto rising = [](int i) { return Counters{i + 1, i + 1, i + 1, i + 1, i + 1, i + 1}; };
  const auto numbered = [](int i) { return "Zero Cool " + std::to_string(i); };
  // Every name is seen within the first 40 records and again every 40, so
  // that later candidates are looked up only where they matter; every other
  // time in capitals, past the first 8 bytes too.
  const auto repeating = [](int i) { return (i % 80 < 40 ? "Zero Cool " : "ZERO COOL ") + std::to_string(i % 40); };
  const struct {
    std::string label;
    std::function<Counters(int)> counters;
    std::vector<std::string> excluded;
    std::function<std::string(int)> name;
  } boards[] = {
      {"past a float", [](int i) { const std::int32_t v = (1 << 24) + 1; return Counters{i % 32000, v, v, v, v, v}; }, {}, numbered},
      {"rising, early names", rising, early, numbered},
      {"rising, names seen again", rising, {"Zero Cool 3", "zero cool 17", "ZERO COOL 39"}, repeating},
      {"shared prefixes", [&](int) {
         const auto v = [&] { return static_cast<std::int32_t>(random() % 5000); };
         return Counters{v(), v(), v(), v(), v(), v()};
       }, sharing, numbered},
  };
  for (const auto& board : boards) {
    UserFileBuilder users;
    for (int i = 0; i < 300; ++i) users.addRecord(board.name(i), "", board.counters(i));
    const PlainPass reference = plainPass(users.bytes, "", board.excluded);
    writeFile(dir.file("users.dat"), users.bytes);
    const UserFile file = openUserFile(openForReading({dir.file("users.dat")}, "the user file"));
    TopTables tables;
    FrameCount frames;
    ExcludedNames excluded(board.excluded);
    scanRecords(file, "", excluded, tables, frames.sink);
    for (size_t t = 0; t < reference.tables.size(); ++t) {
      for (int slot = 1; slot <= kTopSlots; ++slot) {
        const TopEntry got = entry(tables[t], slot);
        const auto& want = reference.tables[t].slots[static_cast<size_t>(slot - 1)];
        EXPECT_EQ(got.value, want.first) << board.label << ", table " << t + 1 << ", slot " << slot;
        EXPECT_EQ(got.name, want.second) << board.label << ", table " << t + 1 << ", slot " << slot;
      }
    }
  }
}

// Many small boards whose values come from a few, so that blocks are full of
// ties and of runs: values tied within and across blocks, at the tables'
// bars, on both sides of a float's precision, rising and falling in steps.
TEST(ScanRecordsTest, MatchesAPlainPassOnBoardsOfFewValues) {
  std::mt19937 random(1994);
  const std::int32_t few[] = {1, 2, 3, 7, 1000, (1 << 24) - 1, 1 << 24, (1 << 24) + 1, (1 << 24) + 3,
                              (1 << 25) + 1, 2147483647};
  const auto pick = [&] { return few[random() % std::size(few)]; };
  int boards = 0;
  for (; boards < 300; ++boards) {
    const int count = 1 + static_cast<int>(random() % 700);
    const int step = 1 + static_cast<int>(random() % 40);  // records a value lasts, for steps
    const int shape = boards % 3;
    UserFileBuilder users;
    std::vector<std::string> excluded;
    if (boards % 5 == 0) excluded = {"user 3", "USER 17", "nobody"};
    for (int i = 0; i < count; ++i) {
      const auto value = [&](int k) {
        if (shape == 0) return pick();
        const std::int32_t level = (i / step + k) % 7;
        return shape == 1 ? few[level] : few[6 - level];
      };
      const Counters c{static_cast<std::int32_t>(random() % 4), value(0), value(1), value(2), value(3), value(4)};
      users.addRecord("user " + std::to_string(random() % 60), "", c);
    }
    const PlainPass reference = plainPass(users.bytes, "", excluded);
    TopTables tables;
    ExcludedNames names(excluded);
    // In chunks, as the pass reads them.
    for (size_t at = 0; at < users.bytes.size(); at += kRecordsPerRead * kUserRecordSize) {
      offerRecords(std::string_view(users.bytes).substr(at, kRecordsPerRead * kUserRecordSize), "", names, tables);
    }
    for (size_t t = 0; t < reference.tables.size(); ++t) {
      for (int slot = 1; slot <= kTopSlots; ++slot) {
        const TopEntry got = entry(tables[t], slot);
        const auto& want = reference.tables[t].slots[static_cast<size_t>(slot - 1)];
        ASSERT_EQ(got.value, want.first) << "board " << boards << ", table " << t + 1 << ", slot " << slot;
        ASSERT_EQ(got.name, want.second) << "board " << boards << ", table " << t + 1 << ", slot " << slot;
      }
    }
  }
  EXPECT_EQ(boards, 300);
}

#ifndef _WIN32
// The tables of a pass over `users` made as QUILLORY_READ_PASS asks (mapped,
// pread or measured), with `change` made to the file after the pass has
// stepped through `after` records, written as text; run in a child ended
// after 20 s, so that a bus error or a hang fails the test alone.
struct ChangedPass {
  int status = -1;  // the child's exit status, or 128 and its signal
  std::string tables;
};
ChangedPass passWithChange(const std::string& users, const std::string& readPass, std::uint64_t after,
                           const std::function<void(const std::string&)>& change) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    close(fds[0]);
    setenv("QUILLORY_READ_PASS", readPass.c_str(), 1);
    const UserFile file = openUserFile(openForReading({users}, "the user file"));
    struct Hook {
      std::uint64_t after;
      const std::function<void(const std::string&)>* change;
      const std::string* users;
      bool done = false;
    } hook{after, &change, &users};
    FrameSink frames;
    frames.context = &hook;
    frames.check = [](FrameSink& sink) {
      Hook& h = *static_cast<Hook*>(sink.context);
      if (!h.done && sink.records >= h.after) (*h.change)(*h.users);
      h.done = h.done || sink.records >= h.after;
    };
    TopTables tables;
    ExcludedNames none;
    std::string text;
    try {
      scanRecords(file, "", none, tables, frames);
    } catch (const RunFailure& failure) {
      text = std::string("failed: ") + failure.what() + "\n";
    }
    for (const TopTable& table : tables) {
      for (int slot = 1; slot <= kTopSlots; ++slot) {
        text += std::string(entry(table, slot).name) + " " + std::to_string(entry(table, slot).value) + "\n";
      }
    }
    _exit(write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  close(fds[1]);
  ChangedPass result;
  char bytes[4096];
  for (ssize_t n; (n = read(fds[0], bytes, sizeof bytes)) > 0;) result.tables.append(bytes, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return result;
}
#endif

// A file cut short or grown under a running pass, in its first window of
// 8 MiB and later: seen mapped (a bus error past the new end, caught), it
// gives the tables the read pass gives, zeros where the file has gone and
// new bytes where it came back.
TEST(ScanRecordsTest, FileChangedUnderTheMappedPassReadsAsTheReadPassDoes) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads the user file without a mapping";
#else
  ScratchDir dir;
  const auto usersOf = [](int count, const std::string& name, int base) {
    UserFileBuilder users;
    for (int i = 0; i < count; ++i) {
      const std::int32_t v = base + (i * 7919) % 100000;
      users.addRecord(name + " " + std::to_string(i), "", {v % 30000, v, v + 1, v + 2, v + 3, v + 4});
    }
    return users.bytes;
  };
  const auto cutTo = [](std::int64_t size) {
    return [size](const std::string& users) { std::filesystem::resize_file(users, static_cast<std::uintmax_t>(size)); };
  };
  const std::string later = usersOf(300, "New", 200000);
  const struct {
    std::string label;
    int records;
    std::uint64_t after;
    std::function<void(const std::string&)> change;
  } cases[] = {
      {"cut in the first window", 600, 128, cutTo(150 * 1024 + 420)},
      {"cut at a page", 600, 256, cutTo(300 * 1024)},
      {"cut in a later window", 9000, 8320, cutTo(8400 * 1024 + 100)},
      {"cut to nothing", 9000, 8192, cutTo(0)},
      {"grown", 600, 128, [](const std::string& users) {
         std::FILE* f = std::fopen(users.c_str(), "ab");
         std::fwrite(std::string(200 * 1024, 'g').data(), 1, 200 * 1024, f);
         std::fclose(f);
       }},
      {"cut and grown with new bytes", 600, 128, [&later](const std::string& users) {
         std::filesystem::resize_file(users, 150 * 1024);
         std::FILE* f = std::fopen(users.c_str(), "ab");
         std::fwrite(later.data(), 1, later.size(), f);
         std::fclose(f);
       }},
      {"cut and grown with a name without its NUL", 600, 128, [](const std::string& users) {
         std::filesystem::resize_file(users, 150 * 1024);
         std::FILE* f = std::fopen(users.c_str(), "ab");
         const std::string unended = UserFileBuilder().addRecord(std::string(61, 'X'), "", {}).bytes;
         for (int i = 0; i < 300; ++i) std::fwrite(unended.data(), 1, unended.size(), f);
         std::fclose(f);
       }},
  };
  // Where an emulator reports a bus error at the wrong page, a window cut
  // short reads as zeros whole: only the file that grows is compared.
  const bool exact = busErrorsNameTheirPage();
  if (!exact) std::cout << "this emulator reports a bus error at another page: only the grown file is compared\n";
  for (const auto& c : cases) {
    if (!exact && c.label != "grown") continue;
    const std::string original = usersOf(c.records, "Old", 0);
    std::map<std::string, ChangedPass> passes;
    for (const std::string readPass : {"pread", "mapped", "measured"}) {
      writeFile(dir.file("users.dat"), original);
      passes[readPass] = passWithChange(dir.file("users.dat"), readPass, c.after, c.change);
      EXPECT_EQ(passes[readPass].status, 0) << c.label << ", " << readPass;
    }
    EXPECT_EQ(passes["mapped"].tables, passes["pread"].tables) << c.label;
    EXPECT_EQ(passes["measured"].tables, passes["pread"].tables) << c.label;
    EXPECT_EQ(passes["pread"].tables.find("New ") != std::string::npos, c.label == "cut and grown with new bytes")
        << c.label;
    EXPECT_EQ(passes["pread"].tables.find("record 151, at byte 153600, has no NUL ending its full name") !=
                  std::string::npos,
              c.label == "cut and grown with a name without its NUL")
        << c.label << ": " << passes["pread"].tables;
  }
#endif
}

TEST(ScanRecordsTest, UserFileMustBeARegularFile) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a FIFO and /dev/null";
#else
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const std::string& path : {dir.file("fifo"), std::string("/dev/null"), dir.path.string()}) {
    EXPECT_THROW(openUserFile(openForReading({path}, "the user file")), RunFailure) << path;
  }
#endif
}

// Runs of the real binary on user files built in the test.
class UserFileRunTest : public ::testing::Test {
 protected:
  // Writes the configuration and the user file, then runs the binary in the board's folder. A
  // second call in one test replaces both files but keeps whatever bulletin the first run left.
  RunResult run(std::string_view users, const std::string& nameMode = "") {
    board.writeStandardConfig(nameMode);
    board.writeUsers(users);
    return runQuillory(board.dir.path.string(), {});
  }
  std::string bulletin() const { return readFile(board.bulletinFile()); }

  // Must stay declared before `kUserFileShown`: members are initialized in this order, and that
  // string is made from the board.
  Board board;
  const std::string kUserFileShown = shownHostPath(board, "BBS/MWORK/USERS.DAT") + " (BBS\\MWORK\\USERS.DAT)";
};

// What standard output shows for every failure on the user file tested here, even when the file
// exists but cannot be used. The actual reason goes to standard error.
const std::string kUsersMissing = "File Not Found - BBS\\MWORK\\USERS.DAT\n";

// All three sizes are below one record of 1024 bytes, so the record count is 0 and the whole file
// is the tail. An empty file has no tail and gets only the first warning. Warnings leave the exit
// status at 0.
TEST_F(UserFileRunTest, FilesWithoutWholeRecordsGiveEmptyTablesAndWarnings) {
  const std::string none = "quillory: warning: the user file " + kUserFileShown +
                           " holds no whole record; the bulletin lists no one\n";
  const struct {
    size_t size;
    std::string err;
  } cases[] = {
      {0, none},
      {1, none + "quillory: warning: the user file " + kUserFileShown +
              " ends in 1 byte that are not a whole record; they are not read\n"},
      {1023, none + "quillory: warning: the user file " + kUserFileShown +
                 " ends in 1023 bytes that are not a whole record; they are not read\n"},
  };
  for (const auto& c : cases) {
    // 0xFF bytes contain no NUL, so if the 1023-byte piece were taken for a record the run would
    // stop for want of a name instead of passing unnoticed.
    const RunResult result = run(std::string(c.size, '\xFF'));
    EXPECT_EQ(result.status, 0) << c.size;
    EXPECT_EQ(result.out, std::string(kBanner)) << c.size;
    EXPECT_EQ(result.err, c.err) << c.size;
    EXPECT_EQ(bulletin(), expectedBulletin({}, {}, {})) << c.size;
  }
}

TEST_F(UserFileRunTest, PieceAfterTheLastWholeRecordIsNeverRead) {
  UserFileBuilder users;
  // Two records less one byte are 2047 bytes: one whole record and a tail of 1023. The cut record
  // has no NUL in its name, so reading it would end the run with status 1.
  users.addRecord("Solo", "", {.calls = 3}).addRecord(std::string(61, 'X'), "", {}).truncateBy(1);
  const RunResult result = run(users.bytes);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kBanner));
  EXPECT_EQ(result.err, "quillory: warning: the user file " + kUserFileShown +
                            " ends in 1023 bytes that are not a whole record; they are not read\n");
  EXPECT_EQ(bulletin(), expectedBulletin({}, {{whole("Solo", 3), kEmptyWhole, kEmptyWhole}}, {}));
}

TEST_F(UserFileRunTest, EveryCounterFeedsItsOwnColumn) {
  UserFileBuilder users;
  // Each counter has a different value, so two columns that changed places would show. Kilobytes
  // are divided by 1000 and cut, not rounded, to one decimal: 12345 gives 12.3, and 199 gives 0.1
  // rather than 0.2.
  users.addRecord("Ann", "", {.calls = 1, .uploads = 2, .downloads = 3, .uploadKilobytes = 12345,
                              .downloadKilobytes = 199, .messages = 4});
  const RunResult result = run(users.bytes);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(bulletin(), expectedBulletin({}, {{whole("Ann", 1), whole("Ann", 2), whole("Ann", 3)}},
                                         {{whole("Ann", 4), {"Ann", "  12.3"}, {"Ann", "   0.1"}}}));
}

// A board's bulletin is the same byte for byte whichever way the pass sees
// its user file (QUILLORY_READ_PASS: read, mapped, or chosen by measuring),
// on boards of every shape, and whichever blocks the page cache holds the
// file in: written 4 KiB at a time, as a board writes it, and then dropped
// from the cache and read back whole, which the kernel may cache in 2 MiB.
TEST_F(UserFileRunTest, EveryWayOfSeeingTheFileWritesTheSameBulletin) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads the user file without a mapping";
#else
  std::mt19937 random(1994);
  constexpr int kRecords = 20000;  // three windows of 8 MiB
  const auto any = [&](int) { return static_cast<std::int32_t>(random() % 100000); };
  const auto rising = [](int i) { return i + 1; };
  const auto pastFloat = [](int) { return (1 << 24) + 1; };
  const auto few = [&](int) { return static_cast<std::int32_t>(1 + random() % 3); };
  const struct {
    std::string label;
    std::function<std::int32_t(int)> value;
    std::string nameMode;
    std::vector<std::string> excluded;
  } boards[] = {
      {"random", any, "", {}},
      {"extremes", [&](int) {
         const std::int32_t extremes[] = {0, -1, -2147483647 - 1, 2147483647, 2147483646, 16777217, 1};
         return random() % 4 == 0 ? extremes[random() % 7] : static_cast<std::int32_t>(random() % 1000);
       }, "", {}},
      {"rising", rising, "", {}},
      {"past a float", pastFloat, "", {}},
      {"ties", few, "", {}},
      {"aliases alike, names left out", any, "ALIAS", {"Zero Cool 17", "Guest", "New User Account", "zero cool 19999"}},
  };
  for (const auto& b : boards) {
    UserFileBuilder users;
    for (int i = 0; i < kRecords; ++i) {
      users.addRecord("User " + std::to_string(i), "Zero Cool " + std::to_string(i),
                      {static_cast<std::int32_t>(i % 30000), b.value(i), b.value(i), b.value(i), b.value(i), b.value(i)});
    }
    std::vector<std::string> config = {"BBS", "TOP15.BBS", b.nameMode, "@X09", "@X0E", "@X0B", "@X0A"};
    for (const std::string& name : b.excluded) config.push_back("EXCLUDE " + name);
    board.writeConfig(config);
    board.writeUsers("");
    const std::string path = board.usersFile();
    {
      const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      for (size_t at = 0; at < users.bytes.size(); at += 4096) {
        ASSERT_EQ(write(fd, users.bytes.data() + at, 4096), 4096);
      }
      ASSERT_EQ(fsync(fd), 0);
      close(fd);
    }
    const auto runAs = [&](const std::string& readPass) {
      RunOptions options;
      options.environment = {"QUILLORY_READ_PASS=" + readPass};
      options.timeoutSeconds = 60;
      RunResult result = runQuillory(board.dir.path.string(), {}, options);
      result.out += "\n" + readFile(board.bulletinFile());
      return result;
    };
    const RunResult read = runAs("pread");
    EXPECT_EQ(read.status, 0) << b.label << ": " << read.err;
    for (const bool readBack : {false, true}) {
      if (readBack) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        std::string part(1 << 20, '\0');
        while (::read(fd, part.data(), part.size()) > 0) {
        }
        close(fd);
      }
      for (const std::string readPass : {"mapped", "measured", ""}) {
        const RunResult seen = runAs(readPass);
        const std::string label = b.label + (readBack ? ", read back" : ", as written") + ", " + readPass;
        EXPECT_EQ(seen.status, read.status) << label;
        EXPECT_EQ(seen.out, read.out) << label;
        EXPECT_EQ(seen.err, read.err) << label;
      }
    }
  }
#endif
}

TEST_F(UserFileRunTest, MissingUserFileIsReportedAndNothingIsWritten) {
  // Only the configuration is written, so even the first folder of the path is missing, and the
  // message names that part. The last check below makes sure that the failed run did not create
  // the folder.
  board.writeStandardConfig();
  const RunResult result = runQuillory(board.dir.path.string());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + kUsersMissing);
  EXPECT_EQ(result.err, "quillory: cannot open the user file " + kUserFileShown + ": no entry matching \"BBS\" in " +
                            shownBoardDirectory(board) + "\n");
  EXPECT_FALSE(std::filesystem::exists(board.bulletinFile()));
  EXPECT_FALSE(std::filesystem::exists(board.dir.path / "BBS"));
}

// A FIFO would wait for a writer and a device would read as no records: both
// fail at once, and the old bulletin stays.
TEST_F(UserFileRunTest, UserFileThatIsNoRegularFileFailsAtOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a FIFO and /dev/zero";
#else
  board.writeStandardConfig();
  std::filesystem::create_directories(board.dir.path / "BBS" / "MWORK");
  writeFile(board.bulletinFile(), "the old bulletin");
  ASSERT_EQ(mkfifo(board.usersFile().c_str(), 0600), 0);
  // Refused unopened: a writer waiting on the FIFO is not let through.
  WaitingWriter writer(board.usersFile());
  const RunResult fifo = runQuillory(board.dir.path.string());
  // A writer blocked on a FIFO is released as soon as someone opens it for reading, so a writer
  // still waiting shows that the file's kind was checked without opening it.
  EXPECT_FALSE(writer.released());
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.out, std::string(kBanner) + kUsersMissing);
  EXPECT_EQ(fifo.err, "quillory: cannot open the user file " + kUserFileShown + ": is a FIFO; it must be a regular file\n");
  std::filesystem::remove(board.usersFile());
  // The link itself is not what is judged: it is followed, and the device behind it is refused.
  std::filesystem::create_symlink("/dev/zero", board.usersFile());
  EXPECT_EQ(runQuillory(board.dir.path.string()).err,
            "quillory: cannot open the user file " + kUserFileShown + ": is a character device; it must be a regular file\n");
  EXPECT_EQ(bulletin(), "the old bulletin");
#endif
}

TEST_F(UserFileRunTest, RecordWithoutANameStopsTheRunAfterTheFramesBeforeIt) {
  UserFileBuilder users;
  // The third record is the bad one and starts at byte 2 * 1024 = 2048; the message counts records
  // from 1 and bytes from 0. The two good records before it do not lead to a partial bulletin.
  users.addRecord("First", "a", {.calls = 1})
      .addRecord("Second", "b", {.calls = 2})
      .addRecord(std::string(61, 'X'), "c", {.calls = 3})
      .addRecord("Fourth", "d", {.calls = 4});
  const RunResult failed = run(users.bytes);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, std::string(kBanner) + kUsersMissing);
  EXPECT_EQ(failed.err, "quillory: cannot read the user file " + kUserFileShown +
                            ": record 3, at byte 2048, has no NUL ending its full name\n");
  EXPECT_FALSE(std::filesystem::exists(board.bulletinFile()));

  // Here the full name is well formed and only the alias lacks its NUL. The run must fail, because
  // in ALIAS mode the alias is the field that is read.
  const RunResult first = run(oneRecord("ok", std::string(61, 'x')), "ALIAS");
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.out, std::string(kBanner) + kUsersMissing);
  EXPECT_EQ(first.err, "quillory: cannot read the user file " + kUserFileShown +
                           ": record 1, at byte 0, has no NUL ending its alias\n");
}

// Records past 2 GiB and past 4 GiB, where an offset cut to 32 bits (or its
// high half lost) would read the records at the front again: read where they
// are, on every host. Sparse, so the file takes no room.
TEST_F(UserFileRunTest, RecordsPastTwoAndFourGibibytesAreReadWhereTheyAre) {
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  const auto record = [](const std::string& name, int calls) {
    return UserFileBuilder().addRecord(name, "", {.calls = calls}).bytes;
  };
  // `offsets` and `records` go together by index. Cut to 32 bits, an offset of 4 GiB becomes 0,
  // and Front would be read in place of Above. The records on either side of 4 GiB fall in
  // different chunks, since 4 GiB is a multiple of the 128 KiB chunk. The calls differ from record
  // to record, so the expected rows show which ones were reached.
  const struct {
    std::string label;
    std::int64_t size;
    std::vector<std::int64_t> offsets;
    std::vector<std::string> records;
    std::vector<ExpectedRow> first;
  } boards[] = {
      {"past 2 GiB", 2 * kGiB + 2048, {0, 2 * kGiB}, {record("Front", 3), record("Near", 1) + record("End", 2)},
       {{whole("Front", 3), kEmptyWhole, kEmptyWhole},
        {whole("End", 2), kEmptyWhole, kEmptyWhole},
        {whole("Near", 1), kEmptyWhole, kEmptyWhole}}},
      {"past 4 GiB", 4 * kGiB + (2 << 20), {0, 4 * kGiB - 1024, 4 * kGiB, 4 * kGiB + (1 << 20) + 3 * 1024},
       {record("Front", 3), record("Below", 4), record("Above", 5), record("Beyond", 6)},
       {{whole("Beyond", 6), kEmptyWhole, kEmptyWhole},
        {whole("Above", 5), kEmptyWhole, kEmptyWhole},
        {whole("Below", 4), kEmptyWhole, kEmptyWhole},
        {whole("Front", 3), kEmptyWhole, kEmptyWhole}}},
  };
  board.writeStandardConfig();
  board.writeUsers("");  // the folders
  for (const auto& users : boards) {
    ASSERT_TRUE(writeSparse(board.usersFile(), users.size, users.offsets, users.records)) << users.label;
    const RunResult result = runQuillory(board.dir.path.string());
    EXPECT_EQ(result.status, 0) << users.label;
    EXPECT_EQ(result.out, std::string(kBanner)) << users.label;
    EXPECT_EQ(bulletin(), expectedBulletin({}, users.first, {}))
        << users.label << ": the records past the first were not read where they are";
  }
  std::filesystem::remove(board.usersFile());
}

// Holes are not read, and make no difference: a sparse file gives the
// bulletin and the console of the same bytes written whole.
TEST_F(UserFileRunTest, SparseUserFileGivesWhatItsBytesWrittenWholeGive) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads a sparse file whole";
#else
  const std::int64_t size = std::int64_t{4} << 20;
  // 4 MiB are 4096 records, or 32 chunks. Middle is record 2053 counted from 0, five records into
  // its chunk, so zeros and data are mixed in one read. The last two named records are followed by
  // one empty record at the end.
  const std::vector<std::int64_t> offsets = {0, size / 2 + 5 * 1024, size - 3 * 1024};
  const std::vector<std::string> records = {
      UserFileBuilder().addRecord("First", "", {.calls = 5}).addRecord("Second", "", {.uploads = 7}).bytes,
      UserFileBuilder().addRecord("Middle", "", {.calls = 9, .messages = 2}).bytes,
      UserFileBuilder().addRecord("Last", "", {.calls = 1}).addRecord("Very Last", "", {.downloads = 4}).bytes};
  board.writeStandardConfig();
  board.writeUsers("");
  ASSERT_TRUE(writeSparse(board.usersFile(), size, offsets, records));
  std::string whole(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < offsets.size(); ++i) whole.replace(static_cast<size_t>(offsets[i]), records[i].size(), records[i]);
  // A second board keeps the two runs' files and bulletins apart, so they can be compared
  // afterwards.
  Board dense;
  dense.writeStandardConfig();
  dense.writeUsers(whole);

  const RunResult sparseRun = runQuillory(board.dir.path.string());
  const RunResult denseRun = runQuillory(dense.dir.path.string());
  EXPECT_EQ(sparseRun.status, 0) << sparseRun.err;
  EXPECT_EQ(sparseRun.out, denseRun.out);
  EXPECT_EQ(sparseRun.err, denseRun.err);
  EXPECT_EQ(bulletin(), readFile(dense.bulletinFile()));
  // Equal bulletins alone could both lack the same names; this one lies beyond the last hole and
  // must have been reached.
  EXPECT_NE(bulletin().find("Very Last"), std::string::npos);
  // On a terminal the spinner may show too. Its character depends on the number of records stepped
  // through, so records skipped in a hole must be counted as if they had been read.
  const RunResult sparseShown = runOnTerminal(QUILLORY_BINARY, board.dir.path.string(), {});
  const RunResult denseShown = runOnTerminal(QUILLORY_BINARY, dense.dir.path.string(), {});
  EXPECT_EQ(sparseShown.out, denseShown.out);
#endif
}

// A hole of 4 EiB, which costs no disk on a tmpfs: every night's run would
// read it for decades. The bound of 30 s only catches reading the holes.
TEST_F(UserFileRunTest, FourExbibytesOfHoleAreNotRead) {
#ifdef _WIN32
  GTEST_SKIP() << "needs Linux's mount namespaces and SEEK_HOLE";
#else
  if (!canChangeOwners()) GTEST_SKIP() << "needs root, for a tmpfs in a mount namespace of its own";
  board.writeStandardConfig();
  // Creates the MWORK folder, which has to exist before the tmpfs can be mounted on it.
  board.writeUsers("");
  const std::string mwork = (board.dir.path / "BBS" / "MWORK").string();
  const std::string record = UserFileBuilder().addRecord("Early", "", {.calls = 2}).bytes;
  // The mount lives only in the child's namespace and goes with it.
  const pid_t pid = fork();
  if (pid == 0) {
    // Making every mount private first keeps the tmpfs from spreading back to the namespace the
    // test runs in.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mwork.c_str(), "tmpfs", 0, "size=16m") != 0) {
      // `_exit` ends the child without running the exit handlers or flushing the output buffers it
      // inherited from the test. The codes tell the parent what happened: 77 no mount, 78 no file,
      // 79 out of time, 80 ended by a signal, 127 could not be started; others are the binary's
      // own.
      _exit(77);
    }
    const std::string users = mwork + "/USERS.DAT";
    const int fd = open(users.c_str(), O_WRONLY | O_CREAT, 0644);
    // 2^62 bytes are 2^52 records, and only the first is written. The file's end offset still fits
    // in a signed 64-bit integer.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(std::int64_t{1} << 62)) != 0 ||
        pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
      _exit(78);
    }
    close(fd);
    // A second process, so that the first can watch the clock while the binary runs. It inherits
    // the namespace and so sees the tmpfs.
    const pid_t run = fork();
    if (run == 0) {
      const int devNull = open("/dev/null", O_WRONLY);
      if (devNull < 0 || dup2(devNull, 1) < 0 || chdir(board.dir.path.c_str()) != 0) _exit(127);
      executeProgram(QUILLORY_BINARY, {"--quiet"});
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // With WNOHANG, 0 means that the process is still running, so the loop can check the deadline
    // every 10 ms instead of blocking.
    while (waitpid(run, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(run, SIGKILL);
        // Collects the killed process before leaving, so that it is gone before the mount's
        // namespace is given up.
        waitpid(run, &status, 0);
        _exit(79);
      }
      usleep(10000);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 80);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // A host that forbids the mount skips the test, while a file that cannot be made fails it.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace here";
  ASSERT_NE(WEXITSTATUS(status), 78) << "cannot make a 4 EiB file on the tmpfs";
  EXPECT_NE(WEXITSTATUS(status), 79) << "the run did not end within 30 s";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Read from outside the child's namespace, where the tmpfs over MWORK is not visible; the
  // bulletin is found because it was not written on that mount.
  EXPECT_EQ(bulletin(), expectedBulletin({}, {{whole("Early", 2), kEmptyWhole, kEmptyWhole}}, {}));
#endif
}

}  // namespace
}  // namespace quillory
