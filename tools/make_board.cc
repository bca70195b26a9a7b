// Writes a deterministic user file of plausible users: the sample board and
// the benchmark's large boards. The same seed always gives the same bytes,
// on every machine. Names and aliases are unique within a board, as boards
// keep them: once a name has been given, it comes again with a number.
//
//   quillory-make-board [--extremes] [--rising] [--past-float] [--no-guest] [--aliases-alike] [--seed N] RECORDS OUTPUT

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "userfile/user_record.h"

namespace {

using namespace quillory;

constexpr std::array<std::string_view, 32> kFirstNames = {
    "Alice", "Bob",   "Carol", "Dave",   "Erin",  "Frank",  "Grace", "Heidi", "Ivan",  "Judy",  "Karl",
    "Linda", "Mallory", "Ned", "Olivia", "Peggy", "Quentin", "Rupert", "Sybil", "Trent", "Ursula", "Victor",
    "Walter", "Xena", "Yvonne", "Zack",  "Moira",  "Dmitri", "Hana",  "Tomas", "Ines",  "Kofi"};
constexpr std::array<std::string_view, 24> kLastNames = {
    "Anderson", "Brandt", "Castillo", "Dupont", "Eriksen", "Fischer", "Garcia", "Hughes",
    "Ito",      "Jensen", "Kowalski", "Larsen", "Moreau",  "Novak",   "Okafor", "Petrov",
    "Quinn",    "Rossi",  "Schmidt",  "Tanaka", "Umar",    "Varga",   "Weber",  "Young"};
constexpr std::array<std::string_view, 24> kHandles = {
    "Zero Cool", "Acid Burn", "Phantom",  "Lord Nikon", "Cereal", "The Plague", "Blue Box", "Modem Ghost",
    "Night Owl", "Sysop Jr",  "Dial Tone", "Bit Rot",   "Carrier", "Baud Rate", "ANSI Queen", "Warez Wolf",
    "Xmodem",    "Ymodem",    "Zmodem",   "Kermit",     "Line Noise", "Hayes", "Door Game", "Fido"};

// splitmix64: small, fast and the same on every machine.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
};

// The name, a NUL, and leftover bytes after it as a board leaves them.
void putName(char* field, const std::string& name) {
  const size_t length = std::min(name.size(), kNameFieldSize - 1);
  std::memcpy(field, name.data(), length);
  field[length] = '\0';
}

constexpr std::string_view kUsage =
    "Usage: quillory-make-board [--extremes] [--rising] [--past-float] [--no-guest] [--aliases-alike] [--seed N]\n"
    "                           RECORDS OUTPUT\n"
    "Write a user file of RECORDS plausible users to OUTPUT; the same seed always\n"
    "gives the same bytes. Record 1 is the sysop's own account, \"Sysop\", and\n"
    "record 2 the guest account, \"Guest\". Names and aliases are unique.\n"
    "\n"
    "  --extremes  also counters near the 32-bit limit, negative counters and\n"
    "              aliases without an ending NUL, now and then\n"
    "  --rising    counters that rise with every record, so every offer leads\n"
    "              (no sysop and no guest account)\n"
    "  --past-float  calls that rise with every record and every 4-byte counter\n"
    "              at 2^24 + 1, past a float's precision, so every record\n"
    "              enters every table (no sysop and no guest account)\n"
    "  --no-guest  no guest account\n"
    "  --aliases-alike  every alias Zero Cool and a number, so that they share\n"
    "              their first bytes (for the benchmark of excluded names)\n"
    "  --seed N    the seed (default 1994)\n"
    "  --help      show this help and exit\n";

struct Style {
  bool extremes = false;
  bool rising = false;
  bool pastFloat = false;
  bool guest = true;
  bool aliasesAlike = false;
};

// How often each name of the lists has been given, so that the next one is
// unique: "Dial Tone", then "Dial Tone 2", "Dial Tone 3".
struct NamesGiven {
  std::array<std::uint32_t, kFirstNames.size() * kLastNames.size()> fullNames{};
  std::array<std::uint32_t, kHandles.size()> handles{};
};

std::string numbered(std::string name, std::uint32_t& given) {
  if (++given > 1) {
    name.push_back(' ');
    name.append(std::to_string(given));
  }
  return name;
}

// Mostly small counts and some zero; with extremes, a few negative and a rare
// one near the 32-bit limit.
std::int32_t counter(Random& random, std::uint32_t typical, const Style& style) {
  const std::uint32_t roll = random.below(1000);
  if (roll < 100) return 0;
  if (style.extremes && roll < 110) return -static_cast<std::int32_t>(random.below(1000)) - 1;
  if (style.extremes && roll < 112) return 2147483647 - static_cast<std::int32_t>(random.below(100000));
  return static_cast<std::int32_t>(random.below(typical) + 1);
}

// An account every board has, with its names and counters.
struct Account {
  const char* fullName;
  const char* alias;
  std::int32_t calls, uploads, downloads, uploadKilobytes, downloadKilobytes, messages;
};

// The sysop calls most and moves the most files.
constexpr Account kSysop = {"Brant Wick", "Sysop", 3100, 320, 2100, 5400000, 8600000, 4400};
// The guest account, which every caller who would not sign up has used.
constexpr Account kGuest = {"Guest", "Guest", 2950, 0, 1500, 0, 7700000, 3};

void fillAccount(char* record, const Account& account) {
  putName(record + kFullNameOffset, account.fullName);
  putName(record + kAliasOffset, account.alias);
  encodeInt16(record + kCallsOffset, account.calls);
  encodeInt32(record + kUploadsOffset, account.uploads);
  encodeInt32(record + kDownloadsOffset, account.downloads);
  encodeInt32(record + kUploadKilobytesOffset, account.uploadKilobytes);
  encodeInt32(record + kDownloadKilobytesOffset, account.downloadKilobytes);
  encodeInt32(record + kMessagesOffset, account.messages);
}

void fillRecord(char* record, std::uint64_t index, const Style& style, Random& random, NamesGiven& given) {
  for (size_t i = 0; i < kUserRecordSize; i += 8) {
    // Little-endian, whatever the machine.
    const std::uint64_t noise = random.next();
    for (size_t b = 0; b < 8; ++b) record[i + b] = static_cast<char>(noise >> (8 * b));
  }
  // One draw after the other: the order of two draws in one expression is the compiler's.
  const std::uint32_t first = random.below(kFirstNames.size());
  const std::uint32_t last = random.below(kLastNames.size());
  const std::uint32_t handle = random.below(kHandles.size());
  std::string pair(kFirstNames[first]);
  pair.push_back(' ');
  pair.append(kLastNames[last]);
  const std::string fullName = numbered(std::move(pair), given.fullNames[first * kLastNames.size() + last]);
  const std::string alias = style.aliasesAlike ? "Zero Cool " + std::to_string(index + 1)
                                               : numbered(std::string(kHandles[handle]), given.handles[handle]);
  putName(record + kFullNameOffset, fullName);
  putName(record + kAliasOffset, alias);
  if (style.extremes && random.below(1000) == 0) std::memset(record + kAliasOffset, 'X', kNameFieldSize);
  if (style.rising) {
    const auto v = static_cast<std::int32_t>(index + 1);
    encodeInt16(record + kCallsOffset, v > 32767 ? 32767 : v);
    for (size_t offset : {kUploadsOffset, kDownloadsOffset, kUploadKilobytesOffset, kDownloadKilobytesOffset,
                          kMessagesOffset}) {
      encodeInt32(record + offset, style.pastFloat ? (1 << 24) + 1 : v);
    }
    return;
  }
  const std::uint32_t callsRoll = random.below(1000);
  if (random.below(20) == 0) {
    // A caller who signed up and never came back.
    for (size_t offset : {kUploadsOffset, kDownloadsOffset, kUploadKilobytesOffset, kDownloadKilobytesOffset,
                          kMessagesOffset}) {
      encodeInt32(record + offset, 0);
    }
    encodeInt16(record + kCallsOffset, 1);
    return;
  }
  const bool wrapped = style.extremes && callsRoll >= 100 && callsRoll < 105;
  encodeInt16(record + kCallsOffset, callsRoll < 100 ? 0 : wrapped ? 40000 : static_cast<std::int32_t>(random.below(3000)));
  encodeInt32(record + kUploadsOffset, counter(random, 300, style));
  encodeInt32(record + kDownloadsOffset, counter(random, 2000, style));
  encodeInt32(record + kUploadKilobytesOffset, counter(random, 5000000, style));
  encodeInt32(record + kDownloadKilobytesOffset, counter(random, 8000000, style));
  encodeInt32(record + kMessagesOffset, counter(random, 4000, style));
}

int usage() {
  std::fputs(kUsage.data(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Style style;
  std::uint64_t seed = 1994;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    } else if (arg == "--rising") {
      style.rising = true;
    } else if (arg == "--past-float") {
      style.rising = true;
      style.pastFloat = true;
    } else if (arg == "--extremes") {
      style.extremes = true;
    } else if (arg == "--no-guest") {
      style.guest = false;
    } else if (arg == "--aliases-alike") {
      style.aliasesAlike = true;
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      positional.emplace_back(arg);
    }
  }
  if (positional.size() != 2) return usage();
  const std::uint64_t records = std::strtoull(positional[0].c_str(), nullptr, 10);
  std::FILE* out = std::fopen(positional[1].c_str(), "wb");
  if (out == nullptr) {
    std::perror(positional[1].c_str());
    return 1;
  }
  Random random{seed};
  NamesGiven given;
  std::vector<char> record(kUserRecordSize);
  for (std::uint64_t i = 0; i < records; ++i) {
    fillRecord(record.data(), i, style, random, given);
    if (i == 0 && !style.rising) fillAccount(record.data(), kSysop);
    if (i == 1 && !style.rising && style.guest) fillAccount(record.data(), kGuest);
    if (std::fwrite(record.data(), 1, kUserRecordSize, out) != kUserRecordSize) {
      std::perror(positional[1].c_str());
      std::fclose(out);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(positional[1].c_str());
    return 1;
  }
  return 0;
}
