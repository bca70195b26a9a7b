/*
 * Gathers console text in `pending` and sends it when flushed, so text and colour sequences leave
 * in the order they were written. openConsole() comes first, since it decides whether colours and
 * the spinner appear at all; a flush with `finished` comes last and hands the terminal back. The
 * spinner hangs on the pass's record counter through a callback, and writes through the same
 * buffer.
 */
#include "app/console.h"

#include "base/ansi_colour.h"
#include "base/terminal_conventions.h"

namespace quillory {
namespace {

using std::chrono::steady_clock;

constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
// Where a redraw is placed: the character at a multiple of this many, plus
// one, so that the first character is the first drawn.
constexpr std::uint64_t kFramesPerPlace = 256;

void draw(ProgressSpinner& spinner, char frame, steady_clock::time_point now) {
  const char bytes[2] = {'\r', frame};
  writeText(spinner.console, {bytes, 2});
  flushConsole(spinner.console);
  spinner.drawn = frame;
  spinner.drawnAt = now;
}

// Draws the character of the latest place passed when the last drawing is
// old enough; the first character is drawn at once.
void checkSpinner(FrameSink& frames) {
  ProgressSpinner& spinner = *static_cast<ProgressSpinner*>(frames.context);
  if (!spinner.console.isTerminal || spinner.console.quiet || frames.records == 0) return;
  const std::uint64_t characters = frames.records * kFramesPerRecord;
  // No records are ruled out above, as `characters - 1` would wrap round. 256 characters give
  // place 1, 257 give 257 and 600 give 513.
  const std::uint64_t place = (characters - 1) / kFramesPerPlace * kFramesPerPlace + 1;
  if (place == spinner.checkedAt) return;
  // Marked even when the redraw below comes too soon; that place is then skipped and the next one
  // gets its chance. Repeated looks at one place return before the clock is read.
  spinner.checkedAt = place;
  const steady_clock::time_point now = steady_clock::now();
  if (spinner.drawn == 0 || now - spinner.drawnAt >= kRedrawInterval) draw(spinner, frameAfter(place), now);
}

}  // namespace

void openConsole(Console& console, int fd) {
  console.fd = fd;
  console.isTerminal = openTerminal(fd, console.ansi);
  console.colours = console.isTerminal && !noColourAsked() && !isDumbTerminal();
  console.pending.clear();
}

void setColour(Console& console, int foreground, int background) {
  if (!console.colours || console.quiet) return;
  console.colourChanged = true;
  if (console.ansi) {
    writeText(console, sgrFor(foreground, background));
  } else {
    // Attributes act on the console at once, so text still pending has to go out first or it would
    // appear in the new colour.
    flushConsole(console);
    setTerminalAttributes(console.fd, foreground, background);
  }
}

void writeText(Console& console, std::string_view text) {
  if (!console.quiet) console.pending.append(text);
}

void writeLine(Console& console, std::string_view text) {
  writeText(console, text);
  writeText(console, "\n");
}

void flushConsole(Console& console, bool finished) {
  // The reset has to join `pending` before the write below, and closeTerminal() has to follow that
  // write.
  if (finished && console.colourChanged && console.ansi) writeText(console, "\x1b[0m");
  writeToTerminalOrFile(console.fd, console.pending);
  console.pending.clear();
  if (finished && console.isTerminal) {
    console.colourChanged = false;
    closeTerminal(console.fd);
  }
}

void writeError(Console& console, std::string_view line) {
  flushConsole(console);
  std::string text = "quillory: ";
  text.append(line).push_back('\n');
  // Bypasses `pending` and the quiet flag, so an error is shown under --quiet too.
  writeToTerminalOrFile(2, text);
}

ProgressSpinner::ProgressSpinner(Console& console) : console(console) {
  frames.check = checkSpinner;
  // The callback gets this address back, which is why a spinner must not be copied and has to
  // outlive the counting.
  frames.context = this;
}

void showLastFrame(ProgressSpinner& spinner) {
  const char current = frameAfter(spinner.frames.records * kFramesPerRecord);
  if (current == 0 || !spinner.console.isTerminal) return;
  if (spinner.drawn != current) draw(spinner, current, steady_clock::now());
}

void erase(ProgressSpinner& spinner) {
  if (spinner.console.isTerminal) writeText(spinner.console, "\r \n");
  flushConsole(spinner.console);
}

}  // namespace quillory
