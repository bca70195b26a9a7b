#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The text of a DOS-form path, before anything is looked up: the rules that
// both platforms' walks and the messages share.
inline constexpr size_t kMaxPathBytes = 4096;
// Where no DRIVE line maps a path's drive letter: on Windows the drive is
// the real one; elsewhere the letter is dropped.
#ifdef _WIN32
inline constexpr bool kUnmappedDrivesAreDropped = false;
#else
inline constexpr bool kUnmappedDrivesAreDropped = true;
#endif
inline constexpr size_t kMaxNameBytes = 255;

std::string_view withoutTrailingBlanks(std::string_view path);
// Whether a path begins with a drive prefix: an ASCII letter and a colon ("C:").
bool hasDrivePrefix(std::string_view path);
// The path without its drive prefix, when it has one.
std::string_view withoutDrivePrefix(std::string_view path);
bool isDosSeparator(char c);
// The names between the separators; empty ones (a run of separators) left out.
std::vector<std::string_view> dosComponents(std::string_view path);
// Why a path (without its trailing blanks, split into `components`) cannot
// be looked up at all: it names no file, or is too long; empty when it can.
std::string formProblem(std::string_view path, std::span<const std::string_view> components);
// The names of a path below a mapped drive's folder, "." and ".." folded
// as the path's text says, a ".." at the folder staying there (C:\.. is
// C:\ on DOS), joined with "\"; for Windows, whose lookup folds ".." by the
// text alone. Empty for the folder itself.
std::string foldedBelowDrive(std::string_view pathBelowDrive);
// Whether an output's path ends in a separator, so that it names a directory, not a file.
bool endsInSeparator(std::string_view dosPath);

}  // namespace quillory
