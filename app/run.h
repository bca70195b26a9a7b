#pragma once

#include <string>
#include <string_view>

#include "app/console.h"
#include "config/site_config.h"

namespace quillory {

// Which failure message the run would show now; it only moves forward.
enum class ErrorStage {
  None,        // nothing is shown
  NoConfig,    // "File Not Found - " and the configuration path
  NoUsersDat,  // "File Not Found - " and the user-file path
  NoBulletin,  // "File Not Found - " and the bulletin path
};

struct RunContext {
  std::string configPath;
  ErrorStage stage = ErrorStage::None;
  SiteConfig site;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;

// The program's arguments joined with single blanks: the command-line text.
std::string commandLineText(int argc, const char* const* argv);

// Leading blanks skipped, a to z upper-cased; "QUILLORY.CFG" when nothing is left.
std::string configPathFrom(std::string_view commandLine);

void showBanner(Console& console);

// Shows the message for the stage the run failed in.
void handleFailure(const RunContext& context, Console& console);

// Closes whatever file is still open and writes out the console; returns the exit status.
int finishRun(Console& console, int status);

// The whole run, from the command-line text to the exit status.
int runQuillory(std::string_view commandLine, Console& console);

}  // namespace quillory
