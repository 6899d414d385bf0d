// One sender per work folder: a lock the system lets go of when its holder ends, however it ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kerfline::sender {

inline constexpr const char* kLockFileName = "Bladesend.lock";

class SenderLock {
 public:
  virtual ~SenderLock() = default;
};

// Takes the work folder's lock, or throws message 104 when another sender holds it (a lock file
// that cannot be created at all is a file failure with the system's reason).
std::unique_ptr<SenderLock> LockWorkFolder(const std::string& workFolder);

// Serial ports the system offers, by device path, in a natural order.
std::vector<std::string> ListSerialPorts();

}  // namespace kerfline::sender
