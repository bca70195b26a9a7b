// The documents against the tree: a path the README or CONTRIBUTING.md
// names is one a reader finds, and the README's links lead somewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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
  static const std::regex path(
      "`((?:app|files|config|userfile|ranking|bulletin|base|view|man|contrib|testing|tools|bench|fuzz|cmake|sample|"
      "docs|\\.ci)/[A-Za-z0-9_./@-]*)`");
  std::set<std::string> paths;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
    const std::string named = (*it)[1];
    if (named.find('*') == std::string::npos) paths.insert(named);
  }
  return paths;
}

TEST(DocumentsTest, EveryPathTheyNameIsInTheTree) {
  // What the README's own first command writes.
  const std::set<std::string> written = {"sample/TOP15.BBS"};
  for (const char* name : {"README.md", "CONTRIBUTING.md"}) {
    const std::set<std::string> paths = namedPaths(document(name));
    EXPECT_GT(paths.size(), 5u) << name;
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

TEST(DocumentsTest, ReadmesLinksLeadToItsHeadingsAndFiles) {
  const std::string readme = document("README.md");
  std::set<std::string> anchors;
  static const std::regex heading("\n#+ ([^\n]+)");
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), heading); it != std::sregex_iterator(); ++it) {
    anchors.insert(anchorOf((*it)[1]));
  }
  static const std::regex link("\\]\\(([^)]+)\\)");
  int links = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), link); it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1];
    ++links;
    if (target.front() == '#') {
      EXPECT_TRUE(anchors.count(target.substr(1))) << "no heading for " << target;
    } else {
      EXPECT_TRUE(fs::exists(fs::path(QUILLORY_SOURCE_DIR) / target)) << "no file " << target;
    }
  }
  EXPECT_GT(links, 8);
}

}  // namespace
}  // namespace quillory
