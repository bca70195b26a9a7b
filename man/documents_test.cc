// The documents against the tree: a path the README or CONTRIBUTING.md
// names is one a reader finds, and the README's links lead somewhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "testing/board.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace quillory::testing;

std::string document(const std::string& name) { return readFile(std::string(QUILLORY_SOURCE_DIR) + "/" + name); }

// The paths in the tree that a document names between backquotes: those
// that begin with one of the tree's own folders (a build folder's, a glob
// or a machine's own path are not the tree's).
std::set<std::string> namedPaths(const std::string& text) {
  static const std::string kFolders[] = {"app/",   "files/", "config/", "userfile/", "ranking/", "bulletin/",
                                         "base/",  "view/",  "man/",    "contrib/",  "testing/", "tools/",
                                         "bench/", "fuzz/",  "cmake/",  "sample/",   "docs/",    ".ci/"};
  std::set<std::string> paths;
  for (size_t open = text.find('`'); open != std::string::npos; open = text.find('`', open + 1)) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string quoted = text.substr(open + 1, close - open - 1);
    open = close;
    const bool inTree = std::any_of(std::begin(kFolders), std::end(kFolders),
                                    [&](const std::string& folder) { return quoted.starts_with(folder); });
    const bool plain = quoted.find_first_of(" *$()<>") == std::string::npos;
    if (inTree && plain) paths.insert(quoted);
  }
  return paths;
}

TEST(DocumentsTest, EveryPathTheyNameIsInTheTree) {
  // What the README's own first command writes.
  const std::set<std::string> written = {"sample/TOP15.BBS"};
  for (const char* name : {"README.md", "CONTRIBUTING.md"}) {
    const std::set<std::string> paths = namedPaths(document(name));
    EXPECT_GT(paths.size(), 3u) << name;  // the README, for sysops, names few of the tree
    for (const std::string& path : paths) {
      if (written.count(path)) continue;
      EXPECT_TRUE(fs::exists(fs::path(QUILLORY_SOURCE_DIR) / path)) << name << " names " << path;
    }
  }
}

// The anchor GitHub gives a heading: lower case, blanks as dashes, and
// nothing but letters, digits, dashes and underscores.
std::string anchorOf(const std::string& heading) {
  std::string anchor;
  for (const char c : heading) {
    if (c == ' ') {
      anchor.push_back('-');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      anchor.push_back(c);
    } else if (c >= 'A' && c <= 'Z') {
      anchor.push_back(static_cast<char>(c - 'A' + 'a'));
    }
  }
  return anchor;
}

// The anchors of a Markdown document's headings.
std::set<std::string> anchorsOf(const std::string& text) {
  std::set<std::string> anchors;
  for (size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
    const size_t end = std::min(text.find('\n', line), text.size());
    const std::string heading = text.substr(line, end - line);
    const size_t marks = heading.find_first_not_of('#');
    if (marks > 0 && marks != std::string::npos && heading[marks] == ' ') anchors.insert(anchorOf(heading.substr(marks + 1)));
    if (end == text.size()) break;
  }
  return anchors;
}

TEST(DocumentsTest, ReadmesLinksLeadToItsHeadingsAndFiles) {
  const std::string readme = document("README.md");
  const std::set<std::string> anchors = anchorsOf(readme);
  int links = 0;
  for (size_t at = readme.find("]("); at != std::string::npos; at = readme.find("](", at + 2)) {
    const size_t end = readme.find(')', at);
    ASSERT_NE(end, std::string::npos);
    const std::string target = readme.substr(at + 2, end - at - 2);
    ++links;
    const size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
    if (!file.empty()) {
      EXPECT_TRUE(fs::exists(fs::path(QUILLORY_SOURCE_DIR) / file)) << "no file " << target;
      if (!anchor.empty() && fs::exists(fs::path(QUILLORY_SOURCE_DIR) / file)) {
        EXPECT_TRUE(anchorsOf(document(file)).count(anchor)) << "no heading for " << target;
      }
    } else {
      EXPECT_TRUE(anchors.count(anchor)) << "no heading for " << target;
    }
  }
  EXPECT_GT(links, 8);
}

// The package's machine-readable copyright gives the licence of LICENSE,
// word for word, as the Expat paragraph that Debian's tools know.
TEST(DocumentsTest, PackagesCopyrightIsTheLicence) {
  const std::string copyright = document("contrib/debian/copyright");
  const std::string licence = document("LICENSE");
  ASSERT_NE(copyright.find("\nFiles: *\nCopyright: 2026 the Quillory developers\nLicense: Expat\n"), std::string::npos);
  const size_t paragraph = copyright.find("\nLicense: Expat\n ");
  ASSERT_NE(paragraph, std::string::npos);
  // The paragraph's lines, their leading blank and " ." for an empty line undone.
  std::string text;
  for (size_t line = copyright.find('\n', paragraph + 1) + 1; line < copyright.size();) {
    const size_t end = std::min(copyright.find('\n', line), copyright.size());
    const std::string words = copyright.substr(line, end - line);
    if (words.empty() || words.front() != ' ') break;
    text += (words == " ." ? "" : words.substr(1)) + "\n";
    line = end + 1;
  }
  const size_t body = licence.find("Permission is hereby granted");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(text, licence.substr(body));
}

// A removal as the documents give it works as written: systemctl's disable,
// stop and enable take no pattern (systemd 252 refuses one), so no such
// line hands them one.
TEST(DocumentsTest, RemovalsHandSystemctlNoPattern) {
  for (const char* name : {"README.md", "contrib/static/INSTALL.in", "man/quillory.1"}) {
    const std::string text = document(name);
    for (size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
      std::string words = text.substr(line, text.find('\n', line) - line);
      // A shell's own expansions (${link##*/}) are no pattern handed on.
      for (size_t open; (open = words.find("${")) != std::string::npos;) {
        words.erase(open, words.find('}', open) == std::string::npos ? std::string::npos : words.find('}', open) - open + 1);
      }
      for (const char* verb : {"systemctl disable", "systemctl stop", "systemctl enable"}) {
        const size_t at = words.find(verb);
        if (at == std::string::npos) continue;
        EXPECT_EQ(words.find('*', at), std::string::npos) << name << ": " << words;
      }
      if (text.find('\n', line) == std::string::npos) break;
    }
  }
}

}  // namespace
}  // namespace quillory
