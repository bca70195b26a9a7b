/*
 * Checks how the steps of a root walk are judged and what the judged steps decide together. A
 * table of hand-built steps goes through judgeStep first. Steps judged the same way are then
 * gathered into lists for decideActingFor, whose kind, account and exact refusal text are
 * compared, and a last table covers the mode text those refusals contain. The steps are plain
 * values and no file is touched, so root's cases need no root, but the ids and root's name come
 * from this machine's user database.
 */
#include "files/path_trust.h"

#include <gtest/gtest.h>


#include "files/user_database.h"
#include "testing/board.h"

namespace quillory {
namespace {

// An access list in the kernel's form, as setfacl writes it on any host: a
// version, then entries of a tag, permissions and an id, little-endian.
std::string accessList(std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
  // The length is given because a plain C string would end at the first zero byte and drop three
  // bytes of the version.
  std::string bytes("\x02\0\0\0", 4);
  const auto append = [&](std::uint32_t value, int size) {
    // Low byte first whatever the host's own order: kMask in two bytes becomes 10 00.
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  for (const auto& [tag, permissions, id] : entries) {
    append(tag, 2);
    append(permissions, 2);
    append(id, 4);
  }
  return bytes;
}
// Only a named user's entry carries a real id here; the owner, group, mask and other entries hold
// this filler.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr std::uint16_t kUserObject = 0x01, kUser = 0x02, kGroupObject = 0x04, kMask = 0x10, kOther = 0x20;

// Accounts and a group that this machine's user database does not know.
const std::uint32_t kBbs = testing::unusedIds().user;
// Must differ from kBbs, or the cases with two accounts would collapse into one.
const std::uint32_t kDoor = testing::unusedIds().thirdUser;
const std::uint32_t kBoardGroup = testing::unusedIds().group;

// The rest keeps its defaults: one hard link, an exact name, no sticky folder, no access list and
// a folder that only root can change. A case therefore sets just what it is about.
StepSeen seen(StepKind kind, FileOwnership ownership) {
  StepSeen step;
  step.shown = "/srv/bbs";
  step.folder = "/srv";
  step.kind = kind;
  step.ownership = ownership;
  return step;
}

// Who besides root could have changed what a root walk found, step by step.
TEST(PathTrustTest, EachStepIsJudgedByWhoCouldHaveChangedIt) {
  // The named user's 7 under the mask 7 keeps the write bit, so kDoor is expected beside the
  // owner. The group's own entry is 5, so the group's members add no one, although mode 040775
  // shows group write.
  const std::string doorWrites = accessList({{kUserObject, 7, kNoId}, {kUser, 7, kDoor}, {kGroupObject, 5, kNoId},
                                             {kMask, 7, kNoId}, {kOther, 5, kNoId}});
  // Differs from the list above in its mask alone: 7 & 5 is 5, which has no write bit, so kDoor
  // drops out and the owner is left.
  const std::string maskedOut = accessList({{kUserObject, 7, kNoId}, {kUser, 7, kDoor}, {kGroupObject, 5, kNoId},
                                            {kMask, 5, kNoId}, {kOther, 5, kNoId}});
  struct Case {
    const char* what;
    StepSeen step;
    // When this is empty the loop stops after finding no judgement, so the accounts and everyone
    // of such a case are not compared.
    std::optional<Concern> concern;  // nothing: nobody but root
    std::vector<std::uint32_t> accounts;
    bool everyone;
  };
  // The step is taken by value and handed back changed, so a case can adjust a few fields inside
  // the table's initializer.
  const auto with = [](StepSeen step, auto change) {
    change(step);
    return step;
  };
  // Modes are octal with the kind included: 040000 is a folder, 0100000 a regular file, 0120000 a
  // link, and 01000 adds the sticky bit. The accounts are compared in order, so the owner has to
  // come first.
  const Case cases[] = {
      {"root's folder", seen(StepKind::Folder, {0, 0, 040755}), std::nullopt, {}, false},
      {"root's folder, its group may write", seen(StepKind::Folder, {0, kBoardGroup, 040775}), Concern::Shared, {}, false},
      {"root's folder, every account may write", seen(StepKind::Folder, {0, 0, 040777}), Concern::Shared, {}, true},
      {"root's sticky folder, as /tmp", seen(StepKind::Folder, {0, 0, 041777}), std::nullopt, {}, false},
      {"the account's folder", seen(StepKind::Folder, {kBbs, kBoardGroup, 040755}), Concern::Owned, {kBbs}, false},
      {"the account's folder, every account may write", seen(StepKind::Folder, {kBbs, kBoardGroup, 040777}),
       Concern::Owned, {kBbs}, true},
      {"an access list letting another write",
       with(seen(StepKind::Folder, {kBbs, kBoardGroup, 040775}), [&](StepSeen& s) { s.accessList = doorWrites; }),
       Concern::Owned, {kBbs, kDoor}, false},
      {"an access list whose mask lets no other write",
       with(seen(StepKind::Folder, {kBbs, kBoardGroup, 040775}), [&](StepSeen& s) { s.accessList = maskedOut; }),
       Concern::Owned, {kBbs}, false},
      {"a list that cannot be read",
       with(seen(StepKind::Folder, {kBbs, kBoardGroup, 040775}), [](StepSeen& s) { s.accessList = "junk"; }),
       Concern::Owned, {kBbs}, true},
      {"root's configuration, its group may write", seen(StepKind::Configuration, {0, 0, 0100664}), Concern::Shared,
       {}, false},
      {"the account's configuration", seen(StepKind::Configuration, {kBbs, kBoardGroup, 0100644}), Concern::Owned, {kBbs},
       false},
      // The user file and the bulletin steer no walk: their owner is no one's concern.
      {"the account's user file", seen(StepKind::Target, {kBbs, kBoardGroup, 0100666}), std::nullopt, {}, false},
      {"root's link", seen(StepKind::Link, {0, 0, 0120777}), std::nullopt, {}, false},
      {"the account's link", seen(StepKind::Link, {kBbs, kBoardGroup, 0120777}), Concern::Link, {kBbs}, false},
      {"root's link in the account's folder",
       with(seen(StepKind::Link, {0, 0, 0120777}), [](StepSeen& s) { s.folderAccounts = {kBbs}; }), Concern::Link,
       {kBbs}, false},
      {"another's link in the account's folder",
       with(seen(StepKind::Link, {kDoor, kBoardGroup, 0120777}), [](StepSeen& s) { s.folderAccounts = {kBbs}; }),
       Concern::Link, {kDoor, kBbs}, false},
      // In a sticky folder of root's that others may add to.
      {"root's own entry", with(seen(StepKind::Target, {0, 0, 0100600}), [](StepSeen& s) { s.inOpenSticky = true; }),
       std::nullopt, {}, false},
      {"another's entry", with(seen(StepKind::Target, {kDoor, kBoardGroup, 0100600}), [](StepSeen& s) { s.inOpenSticky = true; }),
       Concern::PlantedInSticky, {}, true},
      {"another's link", with(seen(StepKind::Link, {kDoor, kBoardGroup, 0120777}), [](StepSeen& s) { s.inOpenSticky = true; }),
       Concern::PlantedInSticky, {}, true},
      {"root's file with a second name", with(seen(StepKind::Target, {0, 0, 0100600}), [](StepSeen& s) {
         s.inOpenSticky = true;
         // The second name alone turns this from nobody's into everyone's: the case of root's own
         // entry above has the same owner and mode with one link.
         s.hardLinks = 2;
       }),
       Concern::LinkedInSticky, {}, true},
      {"another's folder by its name", with(seen(StepKind::Folder, {kBbs, kBoardGroup, 040755}), [](StepSeen& s) {
         // The name stays exact, so the folder is judged by its owner as it would be anywhere
         // else.
         s.inOpenSticky = true;
       }),
       Concern::Owned, {kBbs}, false},
      {"another's folder only ignoring case", with(seen(StepKind::Folder, {kBbs, kBoardGroup, 040755}), [](StepSeen& s) {
         s.inOpenSticky = true;
         // A match that only ignores case could be a folder anyone put there, so the same owner
         // and mode now count as everyone's.
         s.exact = false;
       }),
       Concern::PlantedInSticky, {}, true},
      {"root's folder only ignoring case", with(seen(StepKind::Folder, {0, 0, 040755}), [](StepSeen& s) {
         s.inOpenSticky = true;
         s.exact = false;
       }),
       std::nullopt, {}, false},
      // An output root replaces by rename.
      {"an output with a second name in the account's folder",
       with(seen(StepKind::Output, {0, 0, 0100600}), [](StepSeen& s) {
         s.hardLinks = 2;
         // The folder's account is what makes the second name matter; the next case leaves it out
         // and expects no concern.
         s.folderAccounts = {kBbs};
       }),
       Concern::LinkedInFolder, {kBbs}, false},
      {"an output with a second name in root's folder",
       with(seen(StepKind::Output, {0, 0, 0100600}), [](StepSeen& s) { s.hardLinks = 2; }), std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    const std::optional<JudgedStep> judged = judgeStep(c.step);
    // Fatal, because the lines below dereference both optionals: once they agree, a judgement that
    // exists guarantees an expected concern too.
    ASSERT_EQ(judged.has_value(), c.concern.has_value()) << c.what;
    if (!judged) continue;
    EXPECT_EQ(judged->concern, *c.concern) << c.what;
    EXPECT_EQ(judged->accounts, c.accounts) << c.what;
    EXPECT_EQ(judged->everyone, c.everyone) << c.what;
  }
}

// The lambda captures nothing, which is what lets it convert to the plain function pointer
// RunAsWords.
RunAsWords runInCron = [](std::string_view account) { return "crontab -u " + std::string(account); };

JudgedStep judged(StepKind kind, FileOwnership ownership, const char* shown) {
  StepSeen step = seen(kind, ownership);
  step.shown = shown;
  // Dereferenced unchecked, so pass only steps that someone besides root could have changed.
  return *judgeStep(step);
}

// Nobody: root. One account: that account, with why. Two, every account,
// or a folder of root's that a group may write: refused, with the way out.
TEST(PathTrustTest, TheStepsTogetherDecideWhomARunActsFor) {
  EXPECT_EQ(decideActingFor({}, runInCron).kind, ActingFor::Root);

  const JudgedStep board = judged(StepKind::Folder, {kBbs, kBoardGroup, 040755}, "/srv/bbs");
  const JudgedStep config = judged(StepKind::Configuration, {kBbs, kBoardGroup, 0100644}, "/srv/bbs/QUILLORY.CFG");
  // Two steps but one controller, kBbs, so the run still acts for an account.
  const ActingFor ownConfig = decideActingFor(std::vector{config, board}, runInCron);
  EXPECT_EQ(ownConfig.kind, ActingFor::Account);
  EXPECT_EQ(ownConfig.user, kBbs);
  EXPECT_EQ(ownConfig.because, "the owner of the configuration");
  const ActingFor ownFolder = decideActingFor(std::vector{board}, runInCron);
  EXPECT_EQ(ownFolder.kind, ActingFor::Account);
  // kBbs has no entry to take a group from, so the step's own group is expected.
  EXPECT_EQ(ownFolder.group, kBoardGroup);
  EXPECT_EQ(ownFolder.because, "who can change /srv/bbs");

  const JudgedStep another = judged(StepKind::Configuration, {kDoor, kBoardGroup, 0100600}, "/srv/bbs/QUILLORY.CFG");
  const ActingFor two = decideActingFor(std::vector{board, another}, runInCron);
  EXPECT_EQ(two.kind, ActingFor::Refused);
  // Ids unknown to the user database appear in messages as plain numbers.
  const std::string bbs = std::to_string(kBbs);
  const std::string door = std::to_string(kDoor);
  const std::string boardGroup = std::to_string(kBoardGroup);
  // The steps are named in the order given, and the command offered is for kBbs, the account of
  // the first.
  EXPECT_EQ(two.refusal, "/srv/bbs can be changed by " + bbs + " (drwxr-xr-x " + bbs + ":" + boardGroup +
                             "), and /srv/bbs/QUILLORY.CFG can be changed by " + door + " (-rw------- " + door + ":" +
                             boardGroup + "); a run as root acts only for the one account that can change what it "
                             "reads and writes: run it as the one of them that the board belongs to (for " + bbs +
                             ": crontab -u " + bbs + ")");

  // The space in the path shows that the chmod command offered is quoted for a shell.
  const JudgedStep shared = judged(StepKind::Folder, {0, kBoardGroup, 040775}, "/srv/my bbs");
  const ActingFor group = decideActingFor(std::vector{board, shared}, runInCron);
  EXPECT_EQ(group.kind, ActingFor::Refused);
  // Only the shared folder is named, though the account's folder is in the list too. Root's name
  // is looked up, since this machine's database decides it.
  EXPECT_EQ(group.refusal, "/srv/my bbs can be changed by the group " + boardGroup + " (drwxrwxr-x " + userName(0) +
                               ":" + boardGroup + "); a run as root acts only for the one account that can change "
                               "what it reads and writes: take the write away (chmod g-w '/srv/my bbs')");
}

TEST(PathTrustTest, ModeAsLsShowsIt) {
  // The special bits share the execute places: 041777 ends in t, while 041776 has no execute for
  // others and ends in T. Likewise 0102644 shows S in the group's place.
  const struct {
    std::uint32_t mode;
    std::string text;
  } cases[] = {
      {040755, "drwxr-xr-x"}, {0100644, "-rw-r--r--"}, {041777, "drwxrwxrwt"}, {041776, "drwxrwxrwT"},
      {0104755, "-rwsr-xr-x"}, {0102644, "-rw-r-Sr--"}, {0120777, "lrwxrwxrwx"}, {010600, "prw-------"},
      {020666, "crw-rw-rw-"}, {060660, "brw-rw----"}, {0140755, "srwxr-xr-x"},
  };
  for (const auto& c : cases) EXPECT_EQ(modeText(c.mode), c.text) << std::oct << c.mode;
}

}  // namespace
}  // namespace quillory
