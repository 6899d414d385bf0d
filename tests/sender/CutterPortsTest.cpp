// kerfline ports' listing on a /dev and /sys tree built for each case: which ports stand, by which name, and who may open them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sender/CutterPorts.h"
#include "tests/support/TestFolder.h"

namespace kerfline::sender {
namespace {

namespace fs = std::filesystem;

// "path" a file, "path=text" a file holding text, "path->target" a link, "path/" a folder.
void Build(const TestFolder& root, const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    // The search is for the two characters together, so the single hyphens in by-id names do not
    // split an entry.
    const size_t arrow = entry.find("->");
    const size_t equals = entry.find('=');
    // npos is the largest size_t, so the minimum is the marker that is present, or the whole entry
    // when there is neither.
    const std::string name = entry.substr(0, std::min(arrow, equals));
    // Names carry no leading slash: joining an absolute path would discard the root and build in
    // the real /dev.
    const fs::path path = fs::path(root.Path()) / name;
    fs::create_directories(path.parent_path());
    if (arrow != std::string::npos) {
      // A relative target is resolved from the link's own folder, so ../../ttyUSB1 in
      // dev/serial/by-id means dev/ttyUSB1. The target need not exist, which lets a case build a
      // dangling link.
      fs::create_symlink(entry.substr(arrow + 2), path);
    } else if (name.ends_with('/')) {
      fs::create_directories(path);
    } else {
      TestFolder::Write(path.string(), equals == std::string::npos ? "" : entry.substr(equals + 1));
    }
  }
}

// Each port as "PORT | DESCRIPTION", with " | ADVICE" when the user may not open it.
std::vector<std::string> Listed(const std::string& root, const DeviceAccess& access) {
  std::vector<std::string> lines;
  // The lines keep the order of ListCutterPorts, so the tests pin the order as well as the
  // contents.
  for (const CutterPort& port : ListCutterPorts(root, access)) {
    std::string line = port.port + " | " + DescribePort(port);
    if (const std::string advice = AccessAdvice(port); !advice.empty()) line += " | " + advice;
    lines.push_back(line);
  }
  return lines;
}

TEST(CutterPorts, OnlyPortsThatAnswerByTheNamesAUserKeeps) {
  struct Case {
    const char* name;
    std::vector<std::string> tree;
    std::vector<std::string> listed;
  };
  // Numbers sort by value: lp2 comes before lp10, which sorting as text would reverse. USB serial
  // ports go by device, not by link name, so ttyACM0, ttyUSB0 and ttyUSB1 follow each other
  // although only two have a by-id name. The link to the absent ttyUSB7 adds nothing. In the
  // driver case ttyS5 has a device but no driver, and ttyS6 has no entry at all, so both drop out.
  const Case cases[] = {
      {"uarts the 8250 driver only reserved a name for read type 0",
       {"dev/ttyS0", "dev/ttyS1", "dev/ttyS2", "dev/ttyS10", "sys/class/tty/ttyS0/type=4\n",
        "sys/class/tty/ttyS1/type=0\n", "sys/class/tty/ttyS2/type=0\n",
        "sys/class/tty/ttyS10/type=4\n"},
       {"serial:/dev/ttyS0 | serial port", "serial:/dev/ttyS10 | serial port"}},
      {"a driver without the type attribute answers by being bound",
       {"dev/ttyS4", "dev/ttyS5", "dev/ttyS6", "sys/class/tty/ttyS4/device/driver/",
        "sys/class/tty/ttyS5/device/", "sys/class/tty/tty0/type=4"},
       {"serial:/dev/ttyS4 | serial port"}},
      {"without sysfs nothing tells them apart: every name stands",
       {"dev/ttyS1", "dev/ttyS0", "dev/tty0", "dev/console"},
       {"serial:/dev/ttyS0 | serial port", "serial:/dev/ttyS1 | serial port"}},
      {"USB serial ports by their stable name where udev made one",
       {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyACM0", "sys/class/tty/",
        "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0->../../ttyUSB1",
        "dev/serial/by-id/usb-Arduino_Uno_7563-if00->../../ttyACM0",
        "dev/serial/by-id/usb-Gone_1234-if00->../../ttyUSB7"},
       {"serial:/dev/serial/by-id/usb-Arduino_Uno_7563-if00 | USB serial port /dev/ttyACM0",
        "serial:/dev/ttyUSB0 | USB serial port /dev/ttyUSB0",
        "serial:/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 | USB serial port "
        "/dev/ttyUSB1"}},
      {"USB printers, sent to as file: devices",
       {"dev/usb/lp10", "dev/usb/lp2", "dev/usb/lp0", "dev/usb/hiddev0", "dev/lp0"},
       {"file:/dev/usb/lp0 | USB printer", "file:/dev/usb/lp2 | USB printer",
        "file:/dev/usb/lp10 | USB printer"}},
      {"nothing plugged in", {"dev/tty0", "sys/class/tty/tty0/"}, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a new folder, or devices from the case before would be listed again.
    TestFolder root;
    Build(root, c.tree);
    // Every port may be opened here, so no advice is expected and no group name is supplied.
    EXPECT_EQ(Listed(root.Path(), {[](const std::string&) { return true; }, {}}), c.listed)
        << c.name;
  }
}

TEST(CutterPorts, APortTheUserMayNotOpenNamesItsGroupAndHowToJoinIt) {
  TestFolder root;
  Build(root, {"dev/ttyUSB0", "dev/usb/lp0", "dev/ttyS0", "sys/class/tty/ttyS0/type=4"});
  const auto mode = [&](const char* name, fs::perms perms) {
    fs::permissions(fs::path(root.Path()) / name, perms);
  };
  using fs::perms;
  // The modes are set outright because those of new files depend on the umask. They decide which
  // advice is given, while the access function below decides whether any is.
  mode("dev/ttyUSB0",
       perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
  mode("dev/usb/lp0",
       perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
  mode("dev/ttyS0", perms::owner_read | perms::owner_write);
  // The word struct is needed, since the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(::stat((root.Path() + "/dev/usb/lp0").c_str(), &info), 0);
  // The group is read from the file because it depends on who runs the test. Asking for any other
  // group gives "?", which would show in the advice.
  const uint32_t gid = info.st_gid;
  // Access is asked by the full path under the test's root, although the advice shows plain /dev
  // names.
  const std::set<std::string> allowed = {root.Path() + "/dev/usb/lp0"};
  // As Debian has them: serial lines for dialout; the printer a member may open already.
  const DeviceAccess access{
      [&](const std::string& path) { return allowed.contains(path); },
      [&](uint32_t asked) { return asked == gid ? std::string("dialout") : std::string("?"); }};
  // The printer has the same mode as ttyUSB0 but gets no advice, because access is allowed. ttyS0
  // gives its group no rights, so joining dialout would not help and the advice points to the
  // owner instead.
  EXPECT_EQ(Listed(root.Path(), access),
            (std::vector<std::string>{
                "serial:/dev/ttyS0 | serial port | you may not open /dev/ttyS0: neither you nor "
                "its group dialout may; its owner or the administrator can change that",
                "serial:/dev/ttyUSB0 | USB serial port /dev/ttyUSB0 | you may not open "
                "/dev/ttyUSB0: it is for the group dialout; join it with \"sudo adduser $USER "
                "dialout\", then log out and in again",
                "file:/dev/usb/lp0 | USB printer"}));
}

}  // namespace
}  // namespace kerfline::sender
