// The ports a cutter can be plugged into, found in /dev and /sys as Linux lays them out, and who may open them.
#include "sender/CutterPorts.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/Numbers.h"
#include "sender/SenderLock.h"

namespace kerfline::sender {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A uart the 8250 driver only reserved a name for reads type 0 (PORT_UNKNOWN) in sysfs; a
// serial driver without that attribute answers by being bound to the device. Without sysfs at
// all nothing tells them apart, and every name stands.
bool DriverAnswers(const fs::path& sysTty, const std::string& name) {
  std::error_code error;
  if (!fs::is_directory(sysTty, error)) return true;
  const fs::path entry = sysTty / name;
  if (std::ifstream type(entry / "type"); type) {
    int64_t value = 0;
    return static_cast<bool>(type >> value) && value != 0;
  }
  return fs::exists(entry / "device" / "driver", error);
}

// The stable names udev gives USB serial devices, by the device each leads to.
std::map<std::string, std::string> StableNames(const std::string& root) {
  std::map<std::string, std::string> names;
  const fs::path folder = fs::path(root) / "dev/serial/by-id";
  std::vector<std::string> links = NamesIn(folder);
  std::sort(links.begin(), links.end());
  for (const std::string& link : links) {
    std::error_code error;
    const fs::path target = fs::read_symlink(folder / link, error);
    if (error) continue;
    // udev's links are relative; one that is not names a device of the real root.
    const fs::path device = target.is_absolute() ? fs::path(root) / target.relative_path()
                                                 : (folder / target).lexically_normal();
    names.try_emplace(device.lexically_normal().string(), "/dev/serial/by-id/" + link);
  }
  return names;
}

bool MayOpen(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

std::string GroupName(uint32_t gid) {
  group entry{};
  group* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrgid_r(static_cast<gid_t>(gid), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found) {
    return found->gr_name;
  }
  return DecimalText(gid);
}

}  // namespace

std::vector<CutterPort> ListCutterPorts(const std::string& root, const DeviceAccess& access) {
  const fs::path dev = fs::path(root) / "dev";
  const fs::path sysTty = fs::path(root) / "sys/class/tty";
  const std::map<std::string, std::string> stable = StableNames(root);
  std::vector<CutterPort> ports;
  const auto add = [&](CutterPort::Kind kind, const std::string& device, const fs::path& file,
                       std::string port) {
    CutterPort found;
    found.kind = kind;
    found.device = device;
    found.port = std::move(port);
    found.mayOpen = access.mayOpen ? access.mayOpen(file.string()) : MayOpen(file.string());
    struct stat info {};
    if (!found.mayOpen && ::stat(file.c_str(), &info) == 0) {
      found.group = access.groupName ? access.groupName(info.st_gid) : GroupName(info.st_gid);
      found.groupMayOpen = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    }
    ports.push_back(std::move(found));
  };
  for (const std::string& name : SerialDeviceNames(NamesIn(dev))) {
    const std::string device = "/dev/" + name;
    if (name.starts_with("ttyS")) {
      if (DriverAnswers(sysTty, name)) {
        add(CutterPort::Kind::kSerial, device, dev / name, "serial:" + device);
      }
      continue;
    }
    // A ttyUSB or ttyACM node is there only while its device is plugged in.
    const auto named = stable.find((dev / name).lexically_normal().string());
    add(CutterPort::Kind::kUsbSerial, device, dev / name,
        "serial:" + (named == stable.end() ? device : named->second));
  }
  for (const std::string& name : DeviceNamesInOrder(NamesIn(dev / "usb"), {"lp"})) {
    const std::string device = "/dev/usb/" + name;
    add(CutterPort::Kind::kUsbPrinter, device, dev / "usb" / name, "file:" + device);
  }
  return ports;
}

std::string DescribePort(const CutterPort& port) {
  switch (port.kind) {
    case CutterPort::Kind::kSerial: return "serial port";
    case CutterPort::Kind::kUsbSerial: return "USB serial port " + port.device;
    case CutterPort::Kind::kUsbPrinter: return "USB printer";
  }
  return {};
}

std::string AccessAdvice(const CutterPort& port) {
  if (port.mayOpen) return {};
  std::string text = "you may not open " + port.device;
  if (port.group.empty()) return text;
  if (!port.groupMayOpen) {
    return text + ": neither you nor its group " + port.group +
           " may; its owner or the administrator can change that";
  }
  return text + ": it is for the group " + port.group + "; join it with \"sudo adduser $USER " +
         port.group + "\", then log out and in again";
}

}  // namespace kerfline::sender
