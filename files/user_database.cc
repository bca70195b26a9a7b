/*
 * Parses passwd and group text into accounts, names and numbers, and answers the same kind of
 * question about this machine. The text is cut into lines and each line into fields that are views
 * into it; a callback for each question picks what it needs and says whether to stop. Results are
 * copied out, so they outlive the text. The functions at the end take no text and pass the
 * question to the platform's system functions.
 */
#include "files/user_database.h"

#include <algorithm>
#include <charconv>

namespace quillory {
namespace {

// The colon-separated fields of one line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  // An empty field keeps its place, so callers can rely on the indexes:
  // "last:x:2004:2004::/:/bin/sh" gives seven fields, the fifth empty.
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (size_t colon; (colon = line.find(':', start)) != std::string_view::npos; start = colon + 1) {
    fields.push_back(line.substr(start, colon - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

std::optional<std::uint32_t> numberIn(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be a number that fits 32 bits: "12x" stops early, "4294967296" overflows
  // and "-1" is refused for an unsigned type.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Calls `take` with the fields of each line until it returns true.
template <typename Take>
void forEachLine(std::string_view text, Take take) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The text shrinks before the line is judged, so skipping a blank or # line still moves on. A
    // last line without a line end takes all that is left.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (take(fieldsOf(line))) return;
  }
}

// The entry of a passwd line whose fields `match`: name, password, uid, gid, comment, home.
template <typename Match>
std::optional<Account> entryIn(std::string_view passwd, Match match) {
  std::optional<Account> found;
  forEachLine(passwd, [&](const std::vector<std::string_view>& fields) {
    // The size is checked first because `match` may index fields[2].
    if (fields.size() < 4 || !match(fields)) return false;
    const std::optional<std::uint32_t> user = numberIn(fields[2]);
    const std::optional<std::uint32_t> group = numberIn(fields[3]);
    // A matching line with an unreadable number does not end the search; a later line may still
    // answer.
    if (!user || !group || fields[0].empty()) return false;
    found = Account{std::string(fields[0]), *user, *group, fields.size() > 5 ? std::string(fields[5]) : ""};
    return true;
  });
  return found;
}

}  // namespace

std::optional<Account> accountIn(std::string_view passwd, std::uint32_t user) {
  // An unreadable uid is nullopt, which equals no number, not even 0.
  return entryIn(passwd, [&](const std::vector<std::string_view>& fields) { return numberIn(fields[2]) == user; });
}

std::optional<Account> accountNamedIn(std::string_view passwd, std::string_view name) {
  return entryIn(passwd, [&](const std::vector<std::string_view>& fields) { return fields[0] == name; });
}

std::optional<std::string> groupNameIn(std::string_view groups, std::uint32_t group) {
  std::optional<std::string> found;
  forEachLine(groups, [&](const std::vector<std::string_view>& fields) {
    if (fields.size() < 3 || fields[0].empty() || numberIn(fields[2]) != group) return false;
    found = std::string(fields[0]);
    return true;
  });
  return found;
}

std::vector<std::uint32_t> groupsWithMember(std::string_view groups, std::string_view name) {
  std::vector<std::uint32_t> found;
  forEachLine(groups, [&](const std::vector<std::string_view>& fields) {
    if (fields.size() < 4) return false;
    const std::optional<std::uint32_t> group = numberIn(fields[2]);
    std::string_view members = fields[3];
    while (group && !members.empty()) {
      const size_t comma = members.find(',');
      // Whole names are compared, so "bbsx,bbs2" does not name bbs. Stopping at the first hit adds
      // the group once even if the line repeats the name.
      if (members.substr(0, comma) == name) {
        found.push_back(*group);
        break;
      }
      members.remove_prefix(comma == std::string_view::npos ? members.size() : comma + 1);
    }
    return false;
  });
  return found;
}

std::vector<std::uint32_t> accountsInGroupIn(std::string_view passwd, std::string_view groups, std::uint32_t group) {
  std::vector<std::string_view> members;
  forEachLine(groups, [&](const std::vector<std::string_view>& fields) {
    if (fields.size() < 4 || numberIn(fields[2]) != group) return false;
    for (std::string_view rest = fields[3]; !rest.empty();) {
      const size_t comma = rest.find(',');
      // Empty names, as in "a,,b", are dropped; otherwise a passwd line with an empty name would
      // count as a member.
      if (comma != 0) members.push_back(rest.substr(0, comma));
      rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return true;
  });
  std::vector<std::uint32_t> accounts;
  forEachLine(passwd, [&](const std::vector<std::string_view>& fields) {
    if (fields.size() < 4) return false;
    const std::optional<std::uint32_t> user = numberIn(fields[2]);
    const bool member = numberIn(fields[3]) == group ||
                        std::find(members.begin(), members.end(), fields[0]) != members.end();
    // Two passwd lines may share a uid, and one line may qualify both ways; the number is still
    // added once.
    if (user && member && std::find(accounts.begin(), accounts.end(), *user) == accounts.end()) {
      accounts.push_back(*user);
    }
    return false;
  });
  return accounts;
}

std::vector<std::uint32_t> accountsInGroup(std::uint32_t group) { return systemAccountsInGroup(group); }

std::optional<Account> accountOf(std::uint32_t user) { return systemAccountOf(user); }

std::optional<Account> accountNamed(std::string_view name) { return systemAccountNamed(name); }

std::string userName(std::uint32_t user) {
  const std::optional<Account> account = systemAccountOf(user);
  // A lookup that failed looks the same here as a missing entry: both give the number in decimal.
  return account ? account->name : std::to_string(user);
}

std::string groupName(std::uint32_t group) {
  const std::optional<std::string> name = systemGroupNameOf(group);
  return name ? *name : std::to_string(group);
}

}  // namespace quillory
