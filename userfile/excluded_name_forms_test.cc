#include "userfile/excluded_name_forms.h"

#include <gtest/gtest.h>

#include "base/shown_text.h"
#include "files/file_io.h"

namespace quillory {
namespace {

TEST(ExcludedNameFormsTest, FormsOfANameAsEachEditorSavesIt) {
  const ExcludedNameForms ascii = formsOfExcludedName("Sysop");
  EXPECT_FALSE(ascii.cp437);
  EXPECT_EQ(ascii.shown, "Sysop");
  EXPECT_FALSE(ascii.notUtf8);

  // UTF-8 (nano, gedit): its CP437 form too, shown as typed.
  const ExcludedNameForms utf8 = formsOfExcludedName("D\xC3\xA4mon");
  EXPECT_EQ(utf8.cp437, "D\x84mon");
  EXPECT_EQ(utf8.shown, "D\xC3\xA4mon");
  EXPECT_FALSE(utf8.notUtf8);
  // A character CP437 lacks: the name is CP437 as written.
  EXPECT_FALSE(formsOfExcludedName("\xE2\x82\xAC").cp437);

  // CP437 from a DOS editor is read as it is, and is not UTF-8: shown by
  // the rule of the configuration's bytes.
  const ExcludedNameForms dos = formsOfExcludedName("J\x94rg");
  EXPECT_TRUE(dos.notUtf8);
  EXPECT_FALSE(dos.cp437);
  EXPECT_EQ(dos.shown, shownCp437Text("J\x94rg"));

  // Saved as ANSI (cp1252 "J\xF6rg"): on Windows its ANSI reading, Jörg, in
  // CP437; elsewhere the bytes as CP437 (J÷rg), not UTF-8.
  const ExcludedNameForms ansi = formsOfExcludedName("J\xF6rg");
  EXPECT_TRUE(ansi.notUtf8);
  if (utf8FromSystemCodePage("\xF6") == "\xC3\xB6") {
    EXPECT_EQ(ansi.cp437, "J\x94rg");
    EXPECT_EQ(ansi.shown, "J\xC3\xB6rg");
  } else {
    EXPECT_FALSE(ansi.cp437);
    EXPECT_EQ(ansi.shown, shownCp437Text("J\xF6rg"));
  }
}

}  // namespace
}  // namespace quillory
