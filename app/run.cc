#include "app/run.h"

#include "bulletin/bulletin_writer.h"
#include "files/file_descriptor.h"
#include "ranking/top_table.h"
#include "userfile/user_file.h"

namespace quillory {
namespace {

constexpr std::string_view kDefaultConfigPath = "QUILLORY.CFG";
constexpr std::string_view kFailurePrefix = "File Not Found - ";

}  // namespace

std::string commandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text.append(argv[i]);
  }
  return text;
}

std::string configPathFrom(std::string_view commandLine) {
  while (!commandLine.empty() && commandLine.front() == ' ') commandLine.remove_prefix(1);
  if (commandLine.empty()) return std::string(kDefaultConfigPath);
  return upperCaseAscii(commandLine);
}

void showBanner(Console& console) {
  setColour(console, 9, 0);
  writeLine(console, "Quillory 1.0 by Brantwick");
  setColour(console, 15, 0);
  writeLine(console, "Brantwick's Top 15 Users");
  writeLine(console, "Ranks the board's users and writes the Top 15 bulletin.");
}

void handleFailure(const RunContext& context, Console& console) {
  std::string_view path;
  switch (context.stage) {
    case ErrorStage::None:
      return;
    case ErrorStage::NoConfig:
      path = context.configPath;
      break;
    case ErrorStage::NoUsersDat:
      path = context.site.usersPath;
      break;
    case ErrorStage::NoBulletin:
      path = context.site.bulletinPath;
      break;
  }
  writeText(console, kFailurePrefix);
  writeLine(console, path);
}

int finishRun(Console& console, int status) {
  closeAll();
  flushConsole(console, /*finished=*/true);
  return status;
}

int runQuillory(std::string_view commandLine, Console& console) {
  RunContext context;
  try {
    context.configPath = configPathFrom(commandLine);
    showBanner(console);
    context.stage = ErrorStage::NoConfig;
    context.site = loadSiteConfig(context.configPath);
    TopTables tables;
    ProgressSpinner spinner{console};
    scanUserFile(context, tables, spinner);
    context.stage = ErrorStage::NoBulletin;
    // A bulletin written to the console itself (/dev/stdout) follows the frames.
    flushConsole(console);
    writeBulletin(context, tables);
    erase(spinner);
    return finishRun(console, kExitOk);
  } catch (...) {
    // Every failure, running out of memory included, ends here; the message
    // depends only on the stage reached.
    handleFailure(context, console);
    return finishRun(console, kExitFailed);
  }
}

}  // namespace quillory
