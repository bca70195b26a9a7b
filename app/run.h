#pragma once

#include <string>
#include <string_view>

#include "app/console.h"
#include "config/site_config.h"
#include "files/input_file.h"
#include "ranking/top_table.h"

namespace quillory {

// Which failure message the run would show now; it only moves forward.
enum class ErrorStage {
  None,        // nothing is shown
  NoConfig,    // "File Not Found - " and the configuration path
  NoUsersDat,  // "File Not Found - " and the user-file path
  NoBulletin,  // "File Not Found - " and the bulletin path
};

struct RunContext {
  std::string configPath;    // upper-cased, as the message shows it
  std::string configLookup;  // as typed, as it is looked up
  ErrorStage stage = ErrorStage::None;
  SiteConfig site;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;  // an unknown option

// The program's arguments joined with single blanks: the command-line text.
std::string commandLineText(int argc, const char* const* argv);

// Leading blanks skipped, a to z upper-cased; "QUILLORY.CFG" when nothing is left.
std::string configPathFrom(std::string_view commandLine);
// Leading blanks skipped, the rest as typed; "QUILLORY.CFG" when nothing is left.
std::string configLookupFrom(std::string_view commandLine);

void showBanner(Console& console);

// The user-file pass: opens the file, says on standard error when it holds
// no whole record or ends in a piece of one, offers every record and closes
// it. Returns which file was read.
FileIdentity scanUserFile(const RunContext& context, TopTables& tables, ProgressSpinner& spinner);

// Shows the classic message for the stage the run failed in, after the last
// spinner character shown, then `reason` on standard error.
void handleFailure(const RunContext& context, ProgressSpinner& spinner, std::string_view reason);

// Writes out the console and returns the exit status. Every file of the run
// has been closed by then: each one is closed by its owner's destructor
// while the failure unwinds.
int finishRun(Console& console, int status);

// The whole run, from the command-line text to the exit status.
int runQuillory(std::string_view commandLine, Console& console);

}  // namespace quillory
