// What a cutter can be plugged into on a POSIX system, as `kerfline ports` lists it, and who may open each.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kerfline::sender {

struct CutterPort {
  enum class Kind : uint8_t { kSerial, kUsbSerial, kUsbPrinter };
  Kind kind = Kind::kSerial;
  std::string device;  // the device file as the system names it: /dev/ttyUSB0
  std::string port;    // what --port takes: the stable /dev/serial/by-id name where there is one
  bool mayOpen = true;
  // When the user may not open it: the device's group, and whether that group may.
  std::string group;
  bool groupMayOpen = false;
};

// How the listing asks the system about a device file (the tests answer for a user who is not
// root, and for groups their tree does not have).
struct DeviceAccess {
  std::function<bool(const std::string& path)> mayOpen;  // unset: access(R_OK | W_OK)
  std::function<std::string(uint32_t gid)> groupName;    // unset: the group database's name
};

// Serial ports whose driver answers (a ttyS name the kernel keeps for a uart it did not find is
// left out: its sysfs `type` is 0), USB serial ports (ttyUSB, ttyACM) by their stable name
// under /dev/serial/by-id when udev made one, and USB printer-class devices (/dev/usb/lp*, sent
// to as file: devices). Each family in the natural order of its names. root is the system's
// root folder, "/" but in the tests: they build /dev and /sys in a folder of their own.
std::vector<CutterPort> ListCutterPorts(const std::string& root = "/",
                                        const DeviceAccess& access = {});

// The kind, and the device when the port names it another way: "USB serial port /dev/ttyUSB0".
std::string DescribePort(const CutterPort& port);
// Why the user may not open the port and what to do, one sentence; empty when they may.
std::string AccessAdvice(const CutterPort& port);

}  // namespace kerfline::sender
