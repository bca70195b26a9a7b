#pragma once

namespace quillory {

// What the environment asks of a terminal, read by both programs: a
// non-empty NO_COLOR (no-color.org) turns colours off, and TERM=dumb every
// escape sequence.
bool noColourAsked();
bool isDumbTerminal();

}  // namespace quillory
