// One sender per work folder: a lock the system lets go of when its holder ends, however it ends.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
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
// Of a POSIX system's device names, the serial ports (ttyS, ttyUSB, ttyACM and a number), in a
// natural order however many digits they have.
std::vector<std::string> SerialDeviceNames(std::vector<std::string> names);
// The same rule for any families of devices: each name a prefix and a number, in the prefixes'
// order of letters, then the number's.
std::vector<std::string> DeviceNamesInOrder(std::vector<std::string> names,
                                            std::initializer_list<std::string_view> prefixes);

}  // namespace kerfline::sender
