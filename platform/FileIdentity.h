// Reading a job file only when it is a regular file, and deleting it only while its name still names the file read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace kerfline {

// What tells one file from another that took its name: POSIX device, inode, size and
// modification time (nanoseconds); Windows volume serial number, file index, size and last
// write time (the system's 100-nanosecond ticks). A file rewritten in place within one tick of
// the system's clock keeps its time, so the size is part of it too.
struct FileIdentity {
  uint64_t volume = 0, file = 0, size = 0;
  int64_t modified = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A regular file's bytes and the identity of the file they were read from, both through one
// open handle.
struct FileContents {
  std::string bytes;
  FileIdentity identity;
};

// Reads path whole. Throws FileNotFoundError when it cannot be opened, and NotRegularFileError
// naming the path and saying what it is when it is not a regular file (a folder, a device such
// as /dev/zero or NUL, a FIFO or pipe, a socket); opening never waits for a FIFO's writer. More
// than maxBytes: FileTooLargeError with the size and the limit. A failed read: FileAccessError
// with the system's reason.
// The identity is taken before the first byte is read, so that a file changed while it is read
// no longer matches it and RemoveIfSame keeps it.
FileContents ReadRegularFile(const std::string& path, uint64_t maxBytes);

// The identity of what path names now; a symbolic link (or Windows reparse point) is itself,
// never what it points to. Nothing when path is missing or cannot be told.
std::optional<FileIdentity> IdentifyFile(const std::string& path);

enum class RemoveOutcome {
  kRemoved,
  kReplaced,  // another file has the name now (a link or a folder included); it is kept
  kGone,      // nothing has the name
  kFailed,    // error says why
};

// Removes path only when it is still the file identity was taken of, and is a regular file: a
// link in its place is never removed nor followed. On kFailed, error holds the system's reason;
// otherwise it is cleared.
RemoveOutcome RemoveIfSame(const std::string& path, const FileIdentity& identity,
                           std::error_code& error);

}  // namespace kerfline
