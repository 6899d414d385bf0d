// Opening and replacing files on POSIX: O_NOFOLLOW on every write, rename for the swap.
#include "platform/FileOpen.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kerfline {

namespace {

// Files are opened as descriptors first and wrapped in a stdio stream afterwards, since the flags
// chosen here carry O_NOFOLLOW, which standard fopen modes cannot express. Failures travel back
// through errno.
int OpenFlags(WriteMode mode) {
  constexpr int kAlways = O_NOFOLLOW | O_CLOEXEC;
  switch (mode) {
    case WriteMode::kUpdate: return kAlways | O_RDWR;
    case WriteMode::kTruncate: return kAlways | O_WRONLY | O_CREAT | O_TRUNC;
    case WriteMode::kAppend: return kAlways | O_WRONLY | O_CREAT | O_APPEND;
    case WriteMode::kExclusive: return kAlways | O_WRONLY | O_CREAT | O_EXCL;
  }
  return kAlways | O_RDONLY;
}

// Must agree with the access OpenFlags asked for; "wb" truncates nothing here, as fdopen leaves
// the file's length alone.
const char* StreamMode(WriteMode mode) {
  switch (mode) {
    case WriteMode::kUpdate: return "r+b";
    case WriteMode::kAppend: return "ab";
    default: return "wb";
  }
}

}  // namespace

std::FILE* OpenForWriting(const std::string& path, WriteMode mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), OpenFlags(mode), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, StreamMode(mode));
  if (!file) {
    // close may overwrite errno, which callers read to learn why the open failed.
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

bool MoveOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncToDisk(std::FILE* file) {
  // fsync covers only what the kernel already has, so stdio's buffer must go first.
  if (std::fflush(file) != 0) return false;
  // Folders on file systems without fsync (some FUSE mounts) still get a flushed file.
  return ::fsync(::fileno(file)) == 0 || errno == EINVAL || errno == ENOTSUP;
}

int64_t MostOpenFiles() {
  rlimit limit{};
  // An unlimited or unreadable limit becomes a finite 1024.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  return static_cast<int64_t>(limit.rlim_cur);
}

}  // namespace kerfline
