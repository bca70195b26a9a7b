// The whole program against a live board and against arbitrary input: it
// must finish with one of its two outcomes, never crash, and never change
// the files it reads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "testing/board.h"
#include "userfile/user_record.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

// A record whose name fields end in a NUL at their last byte, so that a read
// torn between an old and a new version still has a usable name.
std::string liveRecord(std::mt19937& random) {
  std::string record(kUserRecordSize, '\0');
  // The fields outside the names are noise too, so the pass meets arbitrary statistics, not only
  // plausible ones.
  for (char& c : record) c = static_cast<char>(random());
  for (size_t field : {kFullNameOffset, kAliasOffset}) {
    // The length is at most kNameFieldSize - 1, which leaves room for the closing NUL; 0 gives an
    // empty name.
    const size_t length = random() % kNameFieldSize;
    for (size_t i = 0; i < kNameFieldSize; ++i) {
      record[field + i] = i < length ? static_cast<char>('A' + random() % 26) : '\0';
    }
  }
  return record;
}

// Splits at CR LF pairs only, so a lone CR or LF stays inside its line for the caller to find.
// Bytes after the last pair become one extra marker entry: "a\r\nb" gives "a" and
// "(unterminated)", which upsets the caller's line count.
std::vector<std::string> bulletinLines(const std::string& bulletin) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bulletin.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bulletin.substr(start, end - start));
  }
  if (start != bulletin.size()) lines.push_back("(unterminated)");
  return lines;
}

void expectWellFormedBulletin(const std::string& bulletin) {
  const std::vector<std::string> lines = bulletinLines(bulletin);
  // Stops this helper, not the calling test, before the fixed indexes below could run past the
  // end.
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[0], "@CLS@");
  EXPECT_EQ(lines[20], "@MOREON@@MORE@");
  EXPECT_EQ(lines[40], std::string(25, ' ') + "@X08Quillory 1.0 by Brantwick@X0F");
  for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n\x1A\x1B"), std::string::npos);
}

// Each run must succeed on whatever mix of old, new and half-written records it meets. The seeds
// fix the bytes written, but not how the writes fall between the reads. The board is declared
// before the thread, so it is destroyed only after the thread has been joined.
TEST(LiveBoardTest, UserFileRewrittenAndExtendedDuringThePass) {
  Board board;
  board.writeStandardConfig();
  std::mt19937 random(7);
  std::string users;
  for (int i = 0; i < 20000; ++i) users += liveRecord(random);
  board.writeUsers(users);

  // Stopped and joined however the test ends, so that a failure cannot leave it running.
  std::jthread writer([&](std::stop_token stop) {
    std::mt19937 writes(11);
    // Opening for both reading and writing keeps the contents; std::ios::out alone would empty the
    // file.
    std::fstream file(board.usersFile(), std::ios::in | std::ios::out | std::ios::binary);
    // The deadline also bounds how far the appended records can grow the file when the runs are
    // slow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int n = 0; !stop.stop_requested() && std::chrono::steady_clock::now() < deadline; ++n) {
      const std::string record = liveRecord(writes);
      // One write in four appends a record; the other three overwrite one of the original 20000.
      if (n % 4 == 0) {
        file.seekp(0, std::ios::end);
      } else {
        // The remainder is taken first, so the offset is the start of a record: a draw of 20005
        // picks index 5, at byte 5120 with records of 1024 bytes.
        file.seekp(static_cast<std::streamoff>(writes() % 20000 * kUserRecordSize));
      }
      file.write(record.data(), static_cast<std::streamsize>(record.size()));
      // Without the flush the record could wait in the stream's buffer, unseen by the running
      // program.
      file.flush();
    }
  });
  for (int run = 0; run < 20; ++run) {
    const RunResult result = runQuillory(board.dir.path.string());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(kBanner));
    expectWellFormedBulletin(readFile(board.bulletinFile()));
  }
}

TEST(LiveBoardTest, InputFilesAreNeverModified) {
  Board board;
  board.writeStandardConfig("alias");
  board.writeUsers(UserFileBuilder().addRecord("Ann", "Annie", {.calls = 1}).bytes);
  // The time is compared as well as the bytes, because rewriting a file with the same contents
  // would leave the bytes equal.
  const auto before = [](const std::string& path) {
    return std::make_pair(readFile(path), fs::last_write_time(path));
  };
  const auto users = before(board.usersFile());
  const auto config = before(board.dir.file("quillory.cfg"));
  // Lets the clock move on, so that a write during the run would get a later time than the one
  // noted.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(runQuillory(board.dir.path.string()).status, 0);
  EXPECT_EQ(before(board.usersFile()), users);
  EXPECT_EQ(before(board.dir.file("quillory.cfg")), config);
}

// Bytes that look like a configuration now and then, and plain noise otherwise.
std::string randomConfig(std::mt19937& random) {
  static const std::vector<std::string> pieces = {"BBS", "TOP15.BBS", "alias", "@X0F", "\r\n", "\r", "\n",
                                                  " ",   "\x1A",      "\0",    "\\",   "..",   "@X",  "\xB3"};
  std::string config;
  // A count of 0 gives an empty configuration.
  const int count = static_cast<int>(random() % 40);
  for (int i = 0; i < count; ++i) {
    if (random() % 3 == 0) {
      config.push_back(static_cast<char>(random()));
    } else {
      config += pieces[random() % pieces.size()];
    }
  }
  return config;
}

std::string randomUsers(std::mt19937& random) {
  // Up to 4999 bytes, so at most four whole records of 1024 and usually a piece of another; 0
  // gives an empty file.
  std::string users(random() % 5000, '\0');
  const unsigned density = random() % 4;  // from all zeros to all noise
  for (char& c : users) {
    // At density 0 this never holds and the zeros stay; at 1 about one byte in four is replaced.
    if (random() % 4 < density) c = static_cast<char>(random());
  }
  return users;
}

// One generator runs through all the rounds, so a failing round comes up again only when the
// rounds before it are run too.
TEST(ArbitraryInputTest, EveryRunEndsInOneOfItsTwoOutcomes) {
  std::mt19937 random(2024);
  for (int round = 0; round < 300; ++round) {
    Board board;
    const bool plausibleConfig = round % 2 == 0;
    if (plausibleConfig) {
      // Even rounds get a usable configuration, by turns with "ALIAS" (0, 4, 8) and with an empty
      // name mode (2, 6, 10); odd rounds get random bytes.
      board.writeStandardConfig(round % 4 == 0 ? "ALIAS" : "");
    } else {
      writeFile(board.dir.file("quillory.cfg"), randomConfig(random));
    }
    board.writeUsers(randomUsers(random));
    const RunResult result = runQuillory(board.dir.path.string());
    ASSERT_TRUE(result.status == 0 || result.status == 1) << "round " << round;
    // Must end the test on failure: substr below throws when the output is shorter than the
    // banner.
    ASSERT_TRUE(result.out.starts_with(kBanner)) << "round " << round;
    std::string_view rest = std::string_view(result.out).substr(kBanner.size());
    // A failure's reason is the last line on standard error, after any warnings.
    const std::string_view err = result.err;
    EXPECT_TRUE(err.empty() || (err.starts_with("quillory: ") && err.ends_with("\n"))) << "round " << round;
    if (result.status == 0) {
      EXPECT_EQ(rest, "") << "round " << round;
      // Warnings are allowed in a good run, so only the wording of a failure is ruled out.
      EXPECT_EQ(err.find("quillory: cannot"), std::string_view::npos) << "round " << round;
      // A random configuration may name some other bulletin path, so the file is checked only when
      // its place is known.
      if (plausibleConfig) {
        expectWellFormedBulletin(readFile(board.bulletinFile()));
      }
    } else {
      EXPECT_TRUE(rest.starts_with("File Not Found - ") && rest.ends_with("\n")) << "round " << round;
      // The search starts before the final newline to find the one that ends the previous line.
      // For "a\nb\n" it starts at 2 and finds 1, so the last line begins at 2; with a single line
      // it finds nothing and the whole text is taken.
      const size_t lastLine = err.rfind('\n', err.size() - 2);
      EXPECT_TRUE(err.substr(lastLine == std::string_view::npos ? 0 : lastLine + 1).starts_with("quillory: cannot"))
          << "round " << round << ": " << err;
      if (plausibleConfig) {
        // The board is new in each round, so a bulletin found here could only come from the failed
        // run.
        EXPECT_FALSE(fs::exists(board.bulletinFile())) << "round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace quillory
