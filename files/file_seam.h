#pragma once

// Private to files/ (included only by files/*.cc): the steps of opening a
// file that each platform takes in its own way, under the one policy per
// direction that input_file.cc and output_file.cc write over the four
// things a path can be.

#include <span>
#include <string>
#include <string_view>

#include "files/dos_path.h"
#include "files/file_descriptor.h"
#include "files/file_io.h"
#include "files/output_file.h"

namespace quillory {

// Reading.
#ifdef _WIN32
// A named pipe (\\.\pipe\...) is read by its path, as it always was.
inline constexpr bool kNamedPipesAreRead = true;
#else
// A FIFO by its name may have been planted by another account to hold the run.
inline constexpr bool kNamedPipesAreRead = false;
#endif
// Opens the found entry for reading without waiting for a writer (and
// without a lock), then readies it for reads that may wait. Not open on
// failure, `reason` then saying why.
FileDescriptor openFoundForReading(const HostPath& host, const Found& found, std::string& reason);
// Who owns the folder holding a found entry (0 where that cannot be told,
// and on Windows), for the way out of a refusal.
std::uint32_t ownerOfFolder(const Found& found);

// Writing: the shared rules, in output_file.cc.
[[noreturn]] void failToWrite(const OutputFile& file, std::string_view reason);
// Refuses to write over one of `protectedFiles`; a handle without an
// identity is none of them.
void checkNotProtected(const OutputFile& file, const FileIdentity& identity,
                       std::span<const ProtectedFile> protectedFiles);

// Writing: the platform's steps.
// Opens a found device or FIFO for writing directly, without waiting for a reader.
FileDescriptor openDevice(const OutputFile& file, const HostPath& host, const Found& found);
// Refuses an old file this user may not write, without opening it for writing.
void checkWritable(const OutputFile& file, const HostPath& host, const Found& found);
// Refuses a folder this user may not make the new file in, without making it.
void checkFolderWritable(const OutputFile& file, const HostPath& host);
// Readies `file` to be written to a temporary file beside the target (the
// missing or found entry of `host`): stale temporaries removed first.
void beginReplacement(OutputFile& file, HostPath& host);
// The old file's attributes (mode, owner, group, access list) go to the new one.
void keepAttributes(OutputFile& file, const Found& found);
// At closeFile(): puts the whole, synced temporary file in place of the old one.
void putInPlace(OutputFile& file);

}  // namespace quillory
