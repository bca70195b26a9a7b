#pragma once

#include <string_view>

#include "files/dos_path.h"
#include "files/input_file.h"
#include "files/path_trust.h"

namespace quillory {

// The one place that decides whom a run acts for. A run that is not root's
// opens its files as the system lets it, and nothing here judges anything.
// A run as root walks each path first, judging every step (path_trust.h),
// before it reads or makes anything: when nobody else can change what its
// walks found, it keeps those walks pinned and opens exactly what was
// judged; when exactly one account can, it acts as that account, with the
// account's rights, walking each path again from its start; when two
// accounts or every account can, it refuses, with the way out. `runAs`
// says, in the program's own words, how to run it as an account instead.

// quillory's configuration, at the configuration stage, read whole: as
// root, decided by the configuration's walk alone, so that the account a
// run becomes is known before a line is read. Throws RunFailure.
FileContents readConfiguration(std::string_view lookup, std::string_view role, size_t maxBytes, RunAsWords runAs);

// The user file's and the bulletin's paths, made ready at the configuration
// stage for their own stages: a run still root walks and judges both, and
// either keeps both walks, becomes the one account that controls them, or
// refuses (RunFailure), before the user file is opened.
struct BoardPaths {
  BoardPath users;
  BoardPath bulletin;
};
BoardPaths readyBoardPaths(BoardPath users, BoardPath bulletin, RunAsWords runAs);

// The viewer's input (a path of the command line), read whole: as root,
// with the rights of the one account that controls its walk (root's own
// where nobody does), or refused. Throws RunFailure.
FileContents readAsItsController(std::string_view path, std::string_view role, size_t maxBytes, RunAsWords runAs);

// One of the viewer's outputs (a path of the command line), which root
// writes itself, replacing a file by rename: refused (RunFailure) when its
// walk passed a link that another account could have put there, or it
// leads to a file with another name, or one planted in a sticky folder.
BoardPath readyOutput(std::string_view path, std::string_view role, RunAsWords runAs);

}  // namespace quillory
