#include "app/run.h"

#include <new>
#include <optional>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/home_directory.h"
#include "base/ascii.h"
#include "base/few_of_a_kind.h"
#include "base/run_failure.h"
#include "base/shown_text.h"
#include "bulletin/bulletin_writer.h"
#include "config/site_config.h"
#include "config/config_lines.h"
#include "files/board_opener.h"
#include "files/file_failure.h"
#include "files/input_file.h"
#include "ranking/top_table.h"
#include "userfile/excluded_name_forms.h"
#include "userfile/user_file.h"

namespace quillory {
namespace {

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

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;  // an unknown option

constexpr std::string_view kDefaultConfigPath = "QUILLORY.CFG";
// What a check cannot try on this system besides a full disk and a FIFO's reader.
#ifdef _WIN32
constexpr std::string_view kSandboxNotTried = ", a folder's access list";
#else
constexpr std::string_view kSandboxNotTried = ", a systemd unit's sandbox";
#endif
constexpr std::string_view kFailurePrefix = "File Not Found - ";
// The help, in the words of the system it runs on.
#ifdef _WIN32
#define QUILLORY_DRIVE_EXAMPLE "(DRIVE C: D:\\DOSBOX\\C)"
#define QUILLORY_QUIET_FOR "the Task Scheduler"
#define QUILLORY_HELP_WORDS "  -h, --help, /?  show this help and exit\n"
#define QUILLORY_COLOURS "Colours only on a console, and not with NO_COLOR set.\n"
#define QUILLORY_MORE "See quillory.txt, beside quillory.exe, for more.\n"
#else
#define QUILLORY_DRIVE_EXAMPLE "(DRIVE C: /home/sysop/dos)"
#define QUILLORY_QUIET_FOR "cron"
#define QUILLORY_HELP_WORDS "  -h, --help   show this help and exit\n"
#define QUILLORY_COLOURS "Colours only on a terminal, and not with NO_COLOR set or\nTERM=dumb.\n"
#define QUILLORY_MORE "See man quillory for more.\n"
#endif
constexpr std::string_view kUsage =
    "Usage: quillory [OPTION]... [CONFIG]\n"
    "Rank the board's users in six statistics and write the Top 15 bulletin.\n"
    "\n"
    "CONFIG is the configuration file, QUILLORY.CFG in the current directory\n"
    "when none is given. Its seven lines name the board's directory, the\n"
    "bulletin to write, the name mode and four colour codes; lines after them\n"
    "may leave users out (EXCLUDE name) or put a drive in a host folder\n"
    QUILLORY_DRIVE_EXAMPLE "; any other line is a note, with a warning\n"
    "when it looks meant as one of those or as one of the seven. Save it as\n"
    "ANSI or UTF-8 text, not UTF-16.\n"
    "\n"
    "  --check      read the configuration and the user file as a run does and\n"
    "               try the bulletin's path, writing nothing: say what a run\n"
    "               would write where, or why it would fail\n"
    "  -q, --quiet  no console output: only warnings and the reason of a\n"
    "               failure, on standard error (for " QUILLORY_QUIET_FOR ")\n"
    QUILLORY_HELP_WORDS
    "  --version    show the version and exit\n"
    "  --           end of options (for a CONFIG that begins with -)\n"
    "\n"
    "Exit status: 0 when the bulletin was written (with --check: when it\n"
    "would be), 1 after a failure, 2 for an unknown option.\n" QUILLORY_COLOURS
    "\n"
    QUILLORY_MORE;
constexpr std::string_view kVersion = "quillory " QUILLORY_VERSION "\n";

// How a root run's refusal offers to run quillory as an account instead.
std::string runAsTheAccount(std::string_view account) {
  const std::string name(account);
  return "crontab -u " + name + " -e, or User=" + name + " in a drop-in of the unit";
}

// --help, -h and --version answer at once, whatever else is there.
void answer(const CommandLine& line, Console& console) {
  writeText(console, line.answer == "--version" ? kVersion : kUsage);
  flushConsole(console);
}

void showBanner(Console& console) {
  setColour(console, 9, 0);
  writeLine(console, "Quillory 1.0 by Brantwick");
  setColour(console, 15, 0);
  writeLine(console, "Brantwick's Top 15 Users");
  writeLine(console, "Ranks the board's users and writes the Top 15 bulletin.");
}

// The user-file pass: opens the file, says on standard error when it holds
// no whole record or ends in a piece of one, offers every record and closes
// it. Returns which file was read.
FileIdentity scanUserFile(const RunContext& context, BoardPath usersPath, TopTables& tables, ProgressSpinner& spinner) {
  UserFile users = openUserFile(openForReading(std::move(usersPath), "the user file"));
  const std::string paths = shownPaths(users.file.hostPath, context.site.usersPath);
  if (users.recordCount == 0) {
    writeError(spinner.console, "warning: the user file " + paths + " holds no whole record; the bulletin lists no one");
  }
  if (users.tailBytes > 0) {
    writeError(spinner.console, "warning: the user file " + paths + " ends in " + std::to_string(users.tailBytes) +
                                    (users.tailBytes == 1 ? " byte" : " bytes") +
                                    " that are not a whole record; they are not read");
  }
  // A name saved by a UTF-8 (or, on Windows, an ANSI) editor also leaves
  // out the records of its CP437 form.
  const std::vector<std::string>& names = context.site.excludedNames;
  std::vector<ExcludedNameForms> forms;
  std::vector<std::string> compared = names;
  for (const std::string& name : names) {
    forms.push_back(formsOfExcludedName(name));
    if (forms.back().cp437) compared.push_back(*forms.back().cp437);
  }
  ExcludedNames excluded(compared);
  scanRecords(users, context.site.nameMode, excluded, tables, spinner.frames);
  closeFile(users.file);
  // A misspelt name shows up the first night, twenty of them at the most.
  std::vector<std::string> unmatched;
  for (size_t i = 0; i < names.size(); ++i) {
    const ExcludedNameForms& form = forms[i];
    if (excluded.wasMatched(names[i]) || (form.cp437 && excluded.wasMatched(*form.cp437))) continue;
    const bool maybeAnsi = form.notUtf8 && !context.site.looksUtf16;
    unmatched.push_back("line " + std::to_string(context.site.excludedLines[i]) +
                        " of the configuration leaves out \"" + form.shown + "\", but no record has that name" +
                        std::string(maybeAnsi ? kNotUtf8Hint : std::string_view()));
  }
  const std::vector<std::string> kinds(unmatched.size(), "unmatched name");
  for (const std::string& warning : fewOfEachKind(unmatched, kinds)) {
    writeError(spinner.console, "warning: " + warning);
  }
  return users.file.identity;
}

// A configuration whose first seven lines show a line missing or added
// would write a bulletin of the wrong values over a good one: the run
// stops, the warnings above saying where.
void refuseShiftedLines(const SiteConfig& site, const FileContents& config, std::string_view configLookup) {
  if (site.shiftedLines.empty()) return;
  std::string lines;
  for (size_t i = 0; i < site.shiftedLines.size(); ++i) {
    if (i > 0) lines += i + 1 == site.shiftedLines.size() ? " and " : ", ";
    lines += std::to_string(site.shiftedLines[i]);
  }
  const bool one = site.shiftedLines.size() == 1;
  failOnFile("cannot use the configuration", config.hostPath, configLookup,
             std::string(one ? "line " : "lines ") + lines + (one ? " is" : " are") +
                 " out of place (see the warnings above); the first seven lines are read by position, and no "
                 "bulletin is written until they are in place",
             config.pathOrigin);
}

// What a check found: what a run would write where, and for whom; then
// what a check cannot try without writing.
void reportCheck(Console& console, const WriteTried& tried, std::string_view bulletinPath) {
  std::string line = "would write the bulletin " + shownPaths(tried.hostPath, bulletinPath);
  if (const std::optional<ActingAccount>& account = actingAccount()) {
    line += " as " + account->name + ", " + account->because;
  }
  writeLine(console, line);
  writeLine(console, "not tried: a full disk, a FIFO's reader" + std::string(kSandboxNotTried));
  flushConsole(console);
}

// Shows the classic message for the stage the run failed in, after the last
// spinner character shown, then `reason` on standard error.
void handleFailure(const RunContext& context, ProgressSpinner& spinner, std::string_view reason) {
  // The configuration's path came from the command line, the others from
  // the configuration's lines: each is shown by its own kind's rule.
  std::string shown;
  switch (context.stage) {
    case ErrorStage::None:
      break;
    case ErrorStage::NoConfig:
      shown = shownUtf8Text(cutWhenTooLong(context.configPath));
      break;
    case ErrorStage::NoUsersDat:
      shown = shownCp437Text(cutWhenTooLong(context.site.usersPath));
      break;
    case ErrorStage::NoBulletin:
      shown = shownCp437Text(cutWhenTooLong(context.site.bulletinPath));
      break;
  }
  if (context.stage != ErrorStage::None) {
    showLastFrame(spinner);
    writeText(spinner.console, kFailurePrefix);
    writeLine(spinner.console, shown);
  }
  writeError(spinner.console, reason);
}

// Writes out the console and returns the exit status. Every file of the run
// has been closed by then: each one is closed by its owner's destructor
// while the failure unwinds.
int finishRun(Console& console, int status) {
  flushConsole(console, /*finished=*/true);
  return status;
}

}  // namespace

std::string commandLineText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text.push_back(' ');
    text.append(argv[i]);
  }
  return text;
}

std::string configPathFrom(std::string_view commandLine) { return upperCaseAscii(configLookupFrom(commandLine)); }

std::string configLookupFrom(std::string_view commandLine) {
  const std::string_view text = withoutLeadingBlanks(commandLine);
  return std::string(text.empty() ? kDefaultConfigPath : text);
}

int runQuillory(std::string_view commandLine, Console& console) {
  RunContext context;
  ProgressSpinner spinner(console);
  try {
    const CommandLine line = parseCommandLine(commandLine);
    if (!line.answer.empty()) {
      answer(line, console);
      return finishRun(console, kExitOk);
    }
    if (!line.unknown.empty()) {
      writeError(console, unknownOptionMessage(line.unknown));
      return finishRun(console, kExitUsage);
    }
    // A check shows no banner and no spinner: only what it found, at the end.
    console.quiet = line.quiet || line.check;
    context.configPath = configPathFrom(line.rest);
    context.configLookup = configLookupFrom(line.rest);
    showBanner(console);

    context.stage = ErrorStage::NoConfig;
    // A root run acts for the account that controls its walks, decided before it reads or makes anything.
    const FileContents config =
        readConfiguration(context.configLookup, "the configuration", kMaxConfigBytes, runAsTheAccount);
    context.site = loadSiteConfig(config, context.configLookup);
    useHomeDirectories(context.site);
    BoardPaths paths = readyBoardPaths(boardPathOf(context.site, context.site.usersPath),
                                       boardPathOf(context.site, context.site.bulletinPath), runAsTheAccount);
    for (const std::string& warning : context.site.warnings) writeError(console, "warning: " + warning);
    refuseShiftedLines(context.site, config, context.configLookup);

    context.stage = ErrorStage::NoUsersDat;
    TopTables tables;
    const FileIdentity users = scanUserFile(context, std::move(paths.users), tables, spinner);

    context.stage = ErrorStage::NoBulletin;
    const std::vector<ProtectedFile> inputs = {{config.identity, "the configuration"}, {users, "the user file"}};
    if (line.check) {
      const WriteTried tried = tryBulletin(inputs, std::move(paths.bulletin));
      console.quiet = line.quiet;
      reportCheck(console, tried, context.site.bulletinPath);
      return finishRun(console, kExitOk);
    }
    // A bulletin written to the console itself (/dev/stdout) follows the frames.
    flushConsole(console);
    for (const std::string& warning : writeBulletin(context.site, inputs, tables, std::move(paths.bulletin))) {
      writeError(console, "warning: " + warning);
    }
    erase(spinner);
    return finishRun(console, kExitOk);
  } catch (const RunFailure& failure) {
    handleFailure(context, spinner, failure.what());
  } catch (const std::bad_alloc&) {
    handleFailure(context, spinner, "out of memory");
  }
  return finishRun(console, kExitFailed);
}

}  // namespace quillory
