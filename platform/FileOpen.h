// How files are opened for writing and swapped into place, per system: the one place that
// decides whether a link planted where a file should be is ever followed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kerfline {

enum class WriteMode {
  kUpdate,     // an existing file, read and written from its first byte, length kept
  kTruncate,   // created when missing, emptied when present
  kAppend,     // created when missing, written at its end
  kExclusive,  // created; fails when anything of that name exists
};

// Whether a new file is written beside the old one and renamed over it, so that a failure
// leaves the old bytes. Windows refuses that rename while any other program holds the old file
// open, which readers of job files and logs do; there the file is written in place, as always.
#ifdef _WIN32
inline constexpr bool kReplaceByRename = false;
#else
inline constexpr bool kReplaceByRename = true;
#endif

// Opens path for writing. On POSIX a symbolic link in the place of the file is never followed:
// the open fails instead. Returns nullptr with errno set on failure.
std::FILE* OpenForWriting(const std::string& path, WriteMode mode);

// Puts the file at from in the place of to, replacing whatever is there (a link is replaced,
// never followed). Returns false with errno set on failure; to is then untouched.
bool MoveOver(const std::string& from, const std::string& to);

// Hands what the file holds to the disk before it is moved into place. False on failure.
bool SyncToDisk(std::FILE* file);

// How many files this process may hold open at once, all kinds together.
int64_t MostOpenFiles();

}  // namespace kerfline
