#pragma once

namespace quillory::view {

// quillory-view's terminal, one .cc per platform; its files go through files/.

// Whether standard output, or input, is a terminal.
bool outputIsTerminal();
bool inputIsTerminal();
// Readies the terminal for UTF-8 text and, with `colours`, escape sequences;
// false when it cannot take them (a console before Windows 10).
bool prepareTerminal(bool colours);

}  // namespace quillory::view
