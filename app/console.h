#pragma once

#include <string>
#include <string_view>

namespace quillory {

// The text console: standard output, buffered in its own byte buffer and
// written out when the buffer fills, at flushConsole() and before exit.
// Colours are ANSI SGR sequences, sent only when the output is a terminal.
struct Console {
  int fd = 1;
  bool isTerminal = false;
  bool colourChanged = false;
  std::string buffer;
};

inline constexpr size_t kConsoleBufferSize = 64 * 1024;

Console openConsole(int fd);

// Colours of the 16-colour text palette: 0 black, 9 light blue, 15 bright white.
void setColour(Console& console, int foreground, int background);
void writeText(Console& console, std::string_view text);
void writeLine(Console& console, std::string_view text);
// Writes out the buffer; restores the terminal's colours when `finished`.
void flushConsole(Console& console, bool finished = false);

// The one-character progress indicator at column 1 of the current row.
struct ProgressSpinner {
  Console& console;
};

// Moves to column 1 and shows `frame` there, leaving the cursor at column 2.
inline void showFrame(ProgressSpinner& spinner, char frame) {
  std::string& out = spinner.console.buffer;
  out.push_back('\r');
  out.push_back(frame);
  if (out.size() >= kConsoleBufferSize) flushConsole(spinner.console);
}

// Replaces the spinner's character with a blank and ends the line.
void erase(ProgressSpinner& spinner);

}  // namespace quillory
