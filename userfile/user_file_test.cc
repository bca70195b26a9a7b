#include "userfile/user_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "files/run_failure.h"
#include "testing/board.h"
#include "testing/expected_bulletin.h"

namespace quillory {
namespace {

using namespace quillory::testing;

const std::string kUsersMissing = "File Not Found - BBS\\MWORK\\USERS.DAT\n";

std::string recordWith(std::string_view fullName, std::string_view alias) {
  return UserFileBuilder().addRecord(fullName, alias, {}).bytes;
}

TEST(DisplayNameTest, TakesTheChosenFieldUpToItsFirstNul) {
  const std::string sixty(60, 'n');
  const struct {
    std::string label;
    std::string record;
    std::string nameMode;
    std::string name;
  } cases[] = {
      {"full name", recordWith("Ann Smith", "annie"), "", "Ann Smith"},
      {"alias", recordWith("Ann Smith", "annie"), "ALIAS", "annie"},
      {"alias only when exactly ALIAS", recordWith("Ann Smith", "annie"), "ALIASES", "Ann Smith"},
      {"empty alias stays empty", recordWith("Ann Smith", ""), "ALIAS", ""},
      {"sixty bytes", recordWith(sixty, ""), "", sixty},
      {"blanks kept", recordWith("  Ann  ", ""), "", "  Ann  "},
      {"tail after the NUL ignored", recordWith(std::string("Ann\0Longer Name", 15), ""), "", "Ann"},
      {"bytes unchanged", recordWith("\x8E\xE1\xB3@X0C", ""), "", "\x8E\xE1\xB3@X0C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(displayName(UserRecord{c.record.data()}, c.nameMode), c.name) << c.label;
  }
}

TEST(DisplayNameTest, FieldWithoutNulHasNoName) {
  const std::string full = recordWith(std::string(61, 'x'), "ok");
  EXPECT_THROW(displayName(UserRecord{full.data()}, ""), RunFailure);
  EXPECT_EQ(displayName(UserRecord{full.data()}, "ALIAS"), "ok");
  const std::string alias = recordWith("ok", std::string(61, 'x'));
  EXPECT_THROW(displayName(UserRecord{alias.data()}, "ALIAS"), RunFailure);
  EXPECT_EQ(displayName(UserRecord{alias.data()}, ""), "ok");
}

TEST(ScanRecordsTest, RecordsCountedAtTheOpenReadAsZerosOnceTheFileShrinks) {
  ScratchDir dir;
  UserFileBuilder users;
  users.addRecord("One", "", {.calls = 5, .uploads = 5})
      .addRecord("Two", "", {.calls = 7, .uploads = 7})
      .addRecord("Three", "", {.calls = 9, .uploads = 9});
  writeFile(dir.file("users.dat"), users.bytes);
  InputFile file = openForReading(dir.file("users.dat"));
  const std::int64_t count = fileLength(file) / 1024;
  // Record 2 loses everything from its uploads on, record 3 all of it.
  ASSERT_EQ(truncate(dir.file("users.dat").c_str(), 1024 + 420), 0);
  TopTables tables;
  Console console;
  console.fd = -1;
  ProgressSpinner spinner{console};
  scanRecords(file, count, "", tables, spinner);
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 1).name, "Two");
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 2).name, "One");
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Calls), 3).value, 0.0f);
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Uploads), 1).name, "One");
  EXPECT_EQ(entry(tableOf(tables, RankCategory::Uploads), 2).value, 0.0f);
  EXPECT_EQ(pendingText(console), std::string(kRecordFrames) + std::string(kRecordFrames) + std::string(kRecordFrames));
}

// Runs of the real binary on user files built in the test.
class UserFileRunTest : public ::testing::Test {
 protected:
  RunResult run(std::string_view users, const std::string& nameMode = "") {
    board.writeStandardConfig(nameMode);
    board.writeUsers(users);
    return runQuillory(board.dir.path.string(), {});
  }
  std::string bulletin() const { return readFile(board.bulletinFile()); }

  Board board;
};

TEST_F(UserFileRunTest, FilesWithoutWholeRecordsGiveEmptyTables) {
  for (size_t size : {0, 1, 1023}) {
    const RunResult result = run(std::string(size, '\xFF'));
    EXPECT_EQ(result.status, 0) << size;
    EXPECT_EQ(result.out, std::string(kBanner) + "\r \n") << size;
    EXPECT_EQ(bulletin(), expectedBulletin({}, {}, {})) << size;
  }
}

TEST_F(UserFileRunTest, PieceAfterTheLastWholeRecordIsNeverRead) {
  std::string users = UserFileBuilder().addRecord("Solo", "", {.calls = 3}).bytes;
  users += std::string(1023, '\xFF');  // would have no NUL in its name if it were read
  const RunResult result = run(users);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(kBanner) + std::string(kRecordFrames) + "\r \n");
  EXPECT_EQ(bulletin(), expectedBulletin({}, {{whole("Solo", 3), kEmptyWhole, kEmptyWhole}}, {}));
}

TEST_F(UserFileRunTest, EveryCounterFeedsItsOwnColumn) {
  UserFileBuilder users;
  users.addRecord("Ann", "", {.calls = 1, .uploads = 2, .downloads = 3, .uploadKilobytes = 12345,
                              .downloadKilobytes = 199, .messages = 4});
  run(users.bytes);
  EXPECT_EQ(bulletin(), expectedBulletin({}, {{whole("Ann", 1), whole("Ann", 2), whole("Ann", 3)}},
                                         {{whole("Ann", 4), {"Ann", "  12.3"}, {"Ann", "   0.1"}}}));
}

TEST_F(UserFileRunTest, NamesAreListedAsStored) {
  UserFileBuilder users;
  users.addRecord("Full Name", "", {.calls = 30})
      .addRecord("  Spaced  ", "alias", {.calls = 20})
      .addRecord(std::string(60, 'L'), "", {.calls = 10});
  run(users.bytes);
  EXPECT_EQ(bulletin(), expectedBulletin({},
                                         {{whole("Full Name", 30), kEmptyWhole, kEmptyWhole},
                                          {whole("  Spaced  ", 20), kEmptyWhole, kEmptyWhole},
                                          {whole(std::string(16, 'L'), 10), kEmptyWhole, kEmptyWhole}},
                                         {}));
  run(users.bytes, "alias");
  EXPECT_EQ(bulletin(), expectedBulletin({},
                                         {{whole("", 30), kEmptyWhole, kEmptyWhole},
                                          {whole("alias", 20), kEmptyWhole, kEmptyWhole},
                                          {whole("", 10), kEmptyWhole, kEmptyWhole}},
                                         {}));
}

TEST_F(UserFileRunTest, CallsOfFFFFAreMinusOneAndNeverRanked) {
  UserFileBuilder users;
  users.addRecord("Neg", "", {.calls = 0xFFFF, .uploads = 8}).addRecord("Big", "", {.calls = 40000, .uploads = 2});
  run(users.bytes);
  EXPECT_EQ(bulletin(), expectedBulletin({},
                                         {{kEmptyWhole, whole("Neg", 8), kEmptyWhole},
                                          {kEmptyWhole, whole("Big", 2), kEmptyWhole}},
                                         {}));
}

TEST_F(UserFileRunTest, MissingUserFileIsReportedAndNothingIsWritten) {
  board.writeStandardConfig();
  const RunResult result = runQuillory(board.dir.path.string());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + kUsersMissing);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(std::filesystem::exists(board.bulletinFile()));
  EXPECT_FALSE(std::filesystem::exists(board.dir.path / "BBS"));
}

TEST_F(UserFileRunTest, RecordWithoutANameStopsTheRunAfterTheFramesBeforeIt) {
  UserFileBuilder users;
  users.addRecord("First", "a", {.calls = 1})
      .addRecord("Second", "b", {.calls = 2})
      .addRecord(std::string(61, 'X'), "c", {.calls = 3})
      .addRecord("Fourth", "d", {.calls = 4});
  const RunResult failed = run(users.bytes);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, std::string(kBanner) + std::string(kRecordFrames) + std::string(kRecordFrames) + kUsersMissing);
  EXPECT_FALSE(std::filesystem::exists(board.bulletinFile()));

  const RunResult aliases = run(users.bytes, "ALIAS");
  EXPECT_EQ(aliases.status, 0);
  std::string frames;
  for (int i = 0; i < 4; ++i) frames += kRecordFrames;
  EXPECT_EQ(aliases.out, std::string(kBanner) + frames + "\r \n");
  EXPECT_EQ(bulletin(), expectedBulletin({},
                                         {{whole("d", 4), kEmptyWhole, kEmptyWhole},
                                          {whole("c", 3), kEmptyWhole, kEmptyWhole},
                                          {whole("b", 2), kEmptyWhole, kEmptyWhole},
                                          {whole("a", 1), kEmptyWhole, kEmptyWhole}},
                                         {}));
}

TEST_F(UserFileRunTest, UserFileOfMoreThanTwoGibibytesIsReadToTheEnd) {
  board.writeStandardConfig();
  board.writeUsers("");
  // Sparse: zero records up to 2 GiB, then two real ones.
  const std::string last = UserFileBuilder()
                               .addRecord("Near", "", {.calls = 1})
                               .addRecord("End", "", {.calls = 2})
                               .bytes;
  const std::int64_t twoGiB = std::int64_t{1} << 31;
  {
    FILE* file = std::fopen(board.usersFile().c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fseeko(file, twoGiB, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(last.data(), 1, last.size(), file), last.size());
    std::fclose(file);
  }
  const RunResult result = runQuillory(board.dir.path.string());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.size(), kBanner.size() + (twoGiB / 1024 + 2) * kRecordFrames.size() + 3);
  EXPECT_EQ(bulletin(), expectedBulletin({}, {{whole("End", 2), kEmptyWhole, kEmptyWhole},
                                              {whole("Near", 1), kEmptyWhole, kEmptyWhole}}, {}));
}

TEST_F(UserFileRunTest, FailureOnTheFirstRecordFollowsTheBanner) {
  const RunResult result = run(recordWith("ok", std::string(61, 'x')), "ALIAS");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kBanner) + kUsersMissing);
}

}  // namespace
}  // namespace quillory
