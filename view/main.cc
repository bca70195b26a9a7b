// quillory-view: shows a bulletin as a caller's terminal shows it, or turns
// it into a web page or a picture.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shown_text.h"
#include "base/standard_options.h"
#include "base/terminal_conventions.h"
#include "base/run_failure.h"
#include "base/write_signals.h"
#include "files/board_opener.h"
#include "files/dos_form.h"
#include "files/input_file.h"
#include "files/output_file.h"
#include "view/html_view.h"
#include "view/png_view.h"
#include "view/terminal_io.h"
#include "view/terminal_view.h"
#include "view/view_error.h"

namespace quillory::view {
namespace {

// A bulletin is a few kilobytes; nothing past this is ever read.
constexpr size_t kMaxBulletinBytes = 16 * 1024 * 1024;

constexpr std::string_view kUsage =
    "Usage: quillory-view [OPTION]... FILE\n"
    "Show a bulletin with board display codes (@X colours, @CLS@, @MORE@) as a\n"
    "caller's terminal shows it: CP437 as UTF-8, colours as ANSI sequences on a\n"
    "terminal, plain text otherwise. FILE may be a DOS-form path, as in the\n"
    "board's configuration; - reads standard input.\n"
    "\n"
    "  --color=WHEN     colours always, never, or auto (only on a terminal)\n"
    "  --html OUT.html  write a self-contained web page of the bulletin\n"
#ifdef QUILLORY_HAVE_ANSILOVE
    "  --png OUT.png    draw a PNG picture of the bulletin (needs libansilove)\n"
#endif
    "                   (OUT - is standard output)\n"
    "  --title TEXT     the web page's title (by default the bulletin's file\n"
    "                   name, or Bulletin for standard input)\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of options\n";

void writeStdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// Waits for Enter, as the board does at "@MORE@", then clears the prompt;
// a dumb terminal gets no escape sequence, only blanks over it.
void pause(bool colours) {
  constexpr std::string_view kPrompt = "(more: press Enter)";
  if (colours) {
    writeStdout("\x1b[0;97;40m" + std::string(kPrompt) + "\x1b[0m");
  } else {
    writeStdout(kPrompt);
  }
  for (int c; (c = std::getchar()) != EOF && c != '\n';) {
  }
  writeStdout(isDumbTerminal() ? "\r" + std::string(kPrompt.size(), ' ') + "\r" : std::string("\r\x1b[2K"));
}

// A build without libansilove says so of --png, a command line it cannot
// take, and its help says nothing of it.
constexpr std::string_view kNoPictures = "--png: this build has no picture support (it needs libansilove)";

enum class ColourWhen { Auto, Always, Never };

void showOnTerminal(std::string_view bulletin, ColourWhen when) {
  const bool terminal = outputIsTerminal();
  const bool interactive = terminal && inputIsTerminal();
  bool colours =
      when == ColourWhen::Always || (when == ColourWhen::Auto && terminal && !noColourAsked() && !isDumbTerminal());
  if (terminal && !prepareTerminal(colours)) colours = false;
  const std::vector<std::string> pages = terminalPages(bulletin, colours);
  for (size_t i = 0; i < pages.size(); ++i) {
    // The prompt is the viewer's own: coloured unless the environment says no.
    if (i > 0 && interactive) pause(!noColourAsked() && !isDumbTerminal());
    writeStdout(pages[i]);
  }
}

struct Options {
  std::string html;
  std::optional<std::string> title;
  std::string png;
  std::string file;
  ColourWhen colour = ColourWhen::Auto;
  std::string answer;      // "--help", "-h" or "--version": the first of them, which answers
  std::string usageError;  // the first thing on the command line that cannot be taken
};

std::optional<ColourWhen> colourWhen(std::string_view value) {
  if (value == "auto") return ColourWhen::Auto;
  if (value == "always") return ColourWhen::Always;
  if (value == "never") return ColourWhen::Never;
  return std::nullopt;
}

// Reads the whole command line: --help or --version answers even after
// something that cannot be taken, as quillory's options do.
Options parseArguments(int argc, char** argv) {
  Options options;
  const auto refuse = [&](const std::string& reason) {
    if (options.usageError.empty()) options.usageError = usageMessage("quillory-view", reason);
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == kEndOfOptions) {
      optionsEnded = true;
    } else if (!optionsEnded && answersAtOnce(arg)) {
      if (options.answer.empty()) options.answer = arg;
    } else if (!optionsEnded && arg == "--png" && !pngAvailable()) {
      // Its file name is taken, so that nothing after it is misread.
      if (options.usageError.empty()) options.usageError = kNoPictures;
      if (i + 1 < argc) ++i;
    } else if (!optionsEnded && (arg == "--html" || arg == "--png")) {
      if (i + 1 == argc) {
        refuse(std::string(arg) + " needs a file name");
      } else {
        (arg == "--html" ? options.html : options.png) = argv[++i];
      }
    } else if (!optionsEnded && arg == "--title") {
      if (i + 1 == argc) {
        refuse("--title needs a text");
      } else {
        options.title = argv[++i];
      }
    } else if (!optionsEnded && arg.starts_with("--color=")) {
      const std::optional<ColourWhen> when = colourWhen(arg.substr(8));
      if (!when) refuse("--color takes always, never or auto, not '" + shownUtf8Text(arg.substr(8)) + "'");
      options.colour = when.value_or(options.colour);
    } else if (!optionsEnded && arg == "--color") {
      options.colour = ColourWhen::Always;
    } else if (!optionsEnded && isOptionWord(arg)) {
      refuse(unknownOption(arg));
    } else if (options.file.empty()) {
      options.file = arg;
    } else {
      refuse("one bulletin at a time");
    }
  }
  if (options.answer.empty() && options.usageError.empty() && options.file.empty()) refuse("no bulletin named");
  return options;
}

// The page's title: the file's own name, without the folders of its path
// (which a page published on the board's web site should not show).
std::string pageTitle(const Options& options) {
  if (options.title) return utf8OfCommandLineText(*options.title);
  if (options.file == "-") return "Bulletin";
  std::string_view name = withoutTrailingBlanks(options.file);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos && slash + 1 < name.size()) name.remove_prefix(slash + 1);
  // A drive-relative "C:TOP15.BBS".
  if (name.size() > 2 && hasDrivePrefix(name) && slash == std::string_view::npos) name.remove_prefix(2);
  return utf8OfCommandLineText(name);
}

// How the viewer as root (a root job making the board's web page) offers
// to run as an account instead, where its walks refuse it.
std::string runAsTheAccount(std::string_view account) {
  return "runuser -u " + std::string(account) + " -- quillory-view ...";
}

// A path as the board names it (C:\BBS\GEN\TOP15.BBS) reaches the folders
// of a DOS emulator's drive only through a DRIVE line, which the viewer
// never reads: where no entry is found, it says so (but on Windows, whose
// drives are real).
FileContents readBulletin(const std::string& path) {
  if (path == "-") return readStandardInput("the bulletin", kMaxBulletinBytes);
  try {
    return readAsItsController(path, "the bulletin", kMaxBulletinBytes, runAsTheAccount);
  } catch (const RunFailure& failure) {
    if (!kUnmappedDrivesAreDropped || !hasDrivePrefix(path) || failure.kind != FailureKind::NoEntry) throw;
    throw RunFailure(std::string(failure.what()) + " (the viewer reads no DRIVE line: give the host path)");
  }
}

// Writes one output whole: replaced as quillory replaces its bulletin, or
// written to standard output for "-"; never over the bulletin it shows.
void writeOutput(const std::string& path, std::string_view role, const FileContents& bulletin,
                 std::string_view bytes) {
  const ProtectedFile shown[] = {{bulletin.identity, "the bulletin it shows"}};
  OutputFile out = path == "-" ? openStandardOutput(role, shown)
                               : openForWriting(readyOutput(path, role, runAsTheAccount), role, shown);
  writeBytes(out, bytes);
  closeFile(out);
  for (const std::string& warning : out.warnings) std::fprintf(stderr, "quillory-view: warning: %s\n", warning.c_str());
}

int run(int argc, char** argv) {
  const Options options = parseArguments(argc, argv);
  if (!options.answer.empty()) {
    writeStdout(options.answer == "--version" ? "quillory-view " QUILLORY_VERSION "\n" : kUsage);
    return 0;
  }
  if (!options.usageError.empty()) throw UsageError(options.usageError);
  // A picture is bytes no terminal can show (as gzip refuses to).
  if (options.png == "-" && outputIsTerminal()) throw ViewError("refusing to write the picture to a terminal");
  const FileContents bulletin = readBulletin(options.file);
  if (!options.html.empty()) writeOutput(options.html, "the page", bulletin, htmlPage(bulletin.bytes, pageTitle(options)));
  if (!options.png.empty()) writeOutput(options.png, "the picture", bulletin, drawPng(bulletin.bytes));
  if (options.html.empty() && options.png.empty()) showOnTerminal(bulletin.bytes, options.colour);
  return 0;
}

}  // namespace
}  // namespace quillory::view

int main(int argc, char** argv) {
  quillory::reportFailedWritesAsErrors();
  try {
    return quillory::view::run(argc, argv);
  } catch (const quillory::view::UsageError& e) {
    std::fprintf(stderr, "quillory-view: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillory-view: %s\n", e.what());
    return 1;
  }
}
