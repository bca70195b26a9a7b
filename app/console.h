#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "userfile/user_file.h"

namespace quillory {

// The text console: standard output. On a terminal it is a screen, with
// colours as ANSI SGR sequences and a spinner redrawn in place. Anywhere
// else (a log, a pipe) only the text is written: the banner and the failure
// message, no colours, no carriage returns, no spinner.
struct Console {
  int fd = 1;
  bool isTerminal = false;
  bool ansi = true;  // colours as escape sequences; else set through the system
  bool colourChanged = false;
  // Colours on the terminal: not with NO_COLOR set, nor on a dumb terminal.
  bool colours = true;
  bool quiet = false;  // --quiet: nothing at all goes out
  std::string pending;  // written but not yet sent
};

void openConsole(Console& console, int fd);

// The platform's side of the console, one .cc per platform.
// Whether `fd` (1 or 2) is a terminal; `ansi` tells whether it takes escape
// sequences (on Windows it is switched on where it can be).
bool openTerminal(int fd, bool& ansi);
// Sets a palette colour pair where escape sequences are not understood.
void setTerminalAttributes(int fd, int foreground, int background);
// Writes all of `bytes`, with the platform's line ends; a failure is ignored,
// since the console is only the progress display.
void writeToTerminalOrFile(int fd, std::string_view bytes);
// Puts the terminal back as it was before openTerminal().
void closeTerminal(int fd);

// Colours of the 16-colour text palette: 0 black, 9 light blue, 15 bright white.
void setColour(Console& console, int foreground, int background);
void writeText(Console& console, std::string_view text);
void writeLine(Console& console, std::string_view text);
// Sends what is pending; restores the terminal's colours when `finished`.
void flushConsole(Console& console, bool finished = false);

// One line on standard error: "quillory: " and `line`. The console is sent
// first, so that a log holding both keeps their order.
void writeError(Console& console, std::string_view line);

// The one-character progress indicator at column 1 of the current row. On a
// terminal it is redrawn at most about 20 times a second, always with the
// character that is current at that moment.
struct ProgressSpinner {
  explicit ProgressSpinner(Console& console);
  ProgressSpinner(const ProgressSpinner&) = delete;
  ProgressSpinner& operator=(const ProgressSpinner&) = delete;

  Console& console;
  FrameSink frames;  // what the pass counts
  char drawn = 0;    // the character on the terminal's screen
  std::chrono::steady_clock::time_point drawnAt{};
  // The characters counted at the last look, placed as a check every 256
  // characters would place them, so that successive redraws change.
  std::uint64_t checkedAt = 0;
};
// Puts the last character shown where the failure message will follow it.
void showLastFrame(ProgressSpinner& spinner);
// Replaces the spinner's character with a blank and ends the line.
void erase(ProgressSpinner& spinner);

}  // namespace quillory
