#pragma once

#include <array>
#include <string_view>

namespace quillory {

inline constexpr size_t kConsoleBufferSize = 32 * 1024;

// The text console: standard output, collected in its own byte buffer and
// written out when the buffer fills, at flushConsole() and before exit.
// Colours are ANSI SGR sequences, sent only when the output is a terminal.
struct Console {
  int fd = 1;
  bool isTerminal = false;
  bool colourChanged = false;
  size_t used = 0;
  std::array<char, kConsoleBufferSize> bytes;
};

void openConsole(Console& console, int fd);

// The bytes written but not yet sent.
inline std::string_view pendingText(const Console& console) { return {console.bytes.data(), console.used}; }

// Colours of the 16-colour text palette: 0 black, 9 light blue, 15 bright white.
void setColour(Console& console, int foreground, int background);
void writeText(Console& console, std::string_view text);
void writeLine(Console& console, std::string_view text);
// Sends the buffer; restores the terminal's colours when `finished`.
void flushConsole(Console& console, bool finished = false);

// The one-character progress indicator at column 1 of the current row.
struct ProgressSpinner {
  Console& console;
};

// Moves to column 1 and shows `frame` there, leaving the cursor at column 2.
inline void showFrame(ProgressSpinner& spinner, char frame) {
  Console& console = spinner.console;
  if (console.used + 2 > console.bytes.size()) flushConsole(console);
  console.bytes[console.used] = '\r';
  console.bytes[console.used + 1] = frame;
  console.used += 2;
}

// Replaces the spinner's character with a blank and ends the line.
void erase(ProgressSpinner& spinner);

}  // namespace quillory
