// The work folder's sender lock on POSIX (flock, gone with its process) and the serial port list.
#include "sender/SenderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/Platform.h"
#include "sender/CutterPorts.h"
#include "sender/SenderJob.h"

namespace kerfline::sender {

namespace {

// Claims a work folder for one sender through an exclusive flock, and separately lists the
// numbered serial devices under /dev. LockWorkFolder opens the lock file, takes the lock and hands
// the descriptor to the object it returns. The destructor closes that descriptor, so the folder
// stays claimed for as long as the caller keeps the object.
class FlockLock final : public SenderLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<SenderLock> LockWorkFolder(const std::string& workFolder) {
  const std::string path = JoinPath(workFolder, kLockFileName);
  // The file stays; only the lock on it says a sender runs, and it ends with its process.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("open", path, cause);
  }
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for the other sender to
  // finish.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved before close, which can change errno.
    const std::error_code cause = LastSystemError();
    ::close(fd);
    if (cause == std::errc::resource_unavailable_try_again ||
        cause == std::errc::operation_would_block) {
      throw SenderError(kAlreadyRunning, "another sender holds " + path, path);
    }
    throw FileAccessError("flock", path, cause);
  }
  return std::make_unique<FlockLock>(fd);
}

std::vector<std::string> ListSerialPorts() {
  std::vector<std::string> ports;
  for (const CutterPort& port : ListCutterPorts()) {
    if (port.kind != CutterPort::Kind::kUsbPrinter) ports.push_back(port.device);
  }
  return ports;
}

}  // namespace kerfline::sender
