/*
 * Works out how an excluded name is displayed and, where needed, its CP437 form, trying plain
 * ASCII first, then UTF-8, then the system code page.
 */
#include "userfile/excluded_name_forms.h"

#include "base/shown_text.h"
#include "files/file_io.h"

namespace quillory {
namespace {

bool isUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t length = utf8Length(text);
    // Stops here on a malformed sequence; removing zero bytes would loop forever.
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

bool hasHighBytes(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

ExcludedNameForms formsOfExcludedName(std::string_view name) {
  ExcludedNameForms forms;
  const std::string cut = cutWhenOverlong(name);
  if (!hasHighBytes(name)) {
    forms.shown = shownCp437Text(cut);
    return forms;
  }
  if (isUtf8(name)) {
    forms.cp437 = cp437FormOfUtf8(name);
    forms.shown = forms.cp437 ? shownUtf8Text(cut) : shownCp437Text(cut);
    return forms;
  }
  // Stays set even when the code page conversion below succeeds.
  forms.notUtf8 = true;
  forms.shown = shownCp437Text(cut);
  if (const std::optional<std::string> typed = utf8FromSystemCodePage(name)) {
    forms.cp437 = cp437FormOfUtf8(*typed);
    // Cuts the converted text afresh, since `cut` still holds the original bytes.
    if (forms.cp437) forms.shown = shownUtf8Text(cutWhenOverlong(*typed));
  }
  return forms;
}

}  // namespace quillory
