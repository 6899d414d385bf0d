// Regular-file reads and same-file removal on POSIX: one descriptor for the bytes and the identity, lstat before unlink.
#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"

namespace kerfline {

namespace {

constexpr size_t kReadPiece = 64 * 1024;

FileIdentity IdentityOf(const struct stat& status) {
  return FileIdentity{
      .volume = static_cast<uint64_t>(status.st_dev),
      .file = static_cast<uint64_t>(status.st_ino),
      .size = static_cast<uint64_t>(status.st_size),
      .modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                  static_cast<int64_t>(status.st_mtim.tv_nsec),
  };
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileContents ReadRegularFile(const std::string& path, uint64_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that may never
  // come. O_NOCTTY: a terminal named by mistake never becomes this process's own.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const std::error_code cause = LastSystemError();
    // A socket, or a device without its driver, cannot be opened at all: say what it is.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      throw NotRegularFileError(path, KindOf(status.st_mode));
    }
    throw FileNotFoundError(path, cause);
  }
  const Descriptor file(fd);

  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("fstat", path, cause);
  }
  if (!S_ISREG(status.st_mode)) throw NotRegularFileError(path, KindOf(status.st_mode));
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  if (size > maxBytes) throw FileTooLargeError(path, size, maxBytes);

  // Reads wait as reads of a file do: with the flag left on, a file under a mandatory lock or on
  // some network file systems would answer EAGAIN instead of its bytes.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("fcntl", path, cause);
  }

  FileContents contents{.bytes = {}, .identity = IdentityOf(status)};
  contents.bytes.reserve(static_cast<size_t>(size));
  // Read to the end, not to the size fstat told: a file that grew since, or one of the files
  // that tell no size (/proc), is read whole all the same, up to one byte past the limit.
  char piece[kReadPiece];
  for (;;) {
    const ssize_t count = ::read(fd, piece, sizeof piece);
    if (count < 0) {
      if (errno == EINTR) continue;
      const std::error_code cause = LastSystemError();
      throw FileAccessError("read", path, cause);
    }
    if (count == 0) break;
    contents.bytes.append(piece, static_cast<size_t>(count));
    if (contents.bytes.size() > maxBytes) {
      throw FileTooLargeError(path, contents.bytes.size(), maxBytes);
    }
  }
  return contents;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

RemoveOutcome RemoveIfSame(const std::string& path, const FileIdentity& identity,
                           std::error_code& error) {
  error.clear();
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return RemoveOutcome::kGone;
    error = LastSystemError();
    return RemoveOutcome::kFailed;
  }
  // lstat tells a link as itself, so a link planted in the place differs from the file read and
  // is kept; unlink below would remove the link, never its target, had it matched.
  if (!S_ISREG(status.st_mode) || IdentityOf(status) != identity) return RemoveOutcome::kReplaced;
  // POSIX removes by name only, so a file renamed into the place between the lstat above and
  // the unlink below would be removed: the window is as small as POSIX allows, two calls apart.
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return RemoveOutcome::kGone;
    error = LastSystemError();
    return RemoveOutcome::kFailed;
  }
  return RemoveOutcome::kRemoved;
}

}  // namespace kerfline
