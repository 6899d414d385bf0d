// The work folder's sender lock on POSIX (flock, gone with its process) and the serial port list.
#include "sender/SenderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/Platform.h"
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
  std::vector<std::pair<std::string, unsigned long>> found;
  std::error_code error;
  // If /dev cannot be opened, the iterator starts at its end and the list comes back empty.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"}) {
      const std::string_view p(prefix);
      // At least one digit and nothing else must follow the prefix: ttyS0 and ttyUSB12 pass, ttyS
      // and ttyS0a do not. This also keeps non-digits away from stoul.
      if (name.size() > p.size() && name.starts_with(p) &&
          std::all_of(name.begin() + static_cast<long>(p.size()), name.end(),
                      [](char c) { return c >= '0' && c <= '9'; })) {
        found.emplace_back(std::string(prefix), std::stoul(name.substr(p.size())));
      }
    }
  }
  // Pairs compare by prefix, then by number, so ttyUSB2 comes before ttyUSB10, which plain text
  // order would reverse.
  std::sort(found.begin(), found.end());
  std::vector<std::string> ports;
  for (const auto& [prefix, number] : found)
    ports.push_back("/dev/" + prefix + std::to_string(number));
  return ports;
}

}  // namespace kerfline::sender
