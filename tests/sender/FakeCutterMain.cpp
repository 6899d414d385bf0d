// fake-cutter: the tests' fake cutter as a program, for the demo and the command-line tests.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "tests/support/FakeCutter.h"

using kerfline::testing::FakeCutter;

// Exits with 2 and the usage text for bad arguments, 1 when the wait runs out and 0 once the bytes
// are written. Between the port line and the wait's end it only blocks, so whoever starts it has
// to read that line first and then send.
int main(int argc, char** argv) {
  constexpr std::string_view kUsage =
      "usage: fake-cutter tcp|pty --out FILE [--xoff-after N --hold-ms M] [--wait-s S]\n"
      "Prints its port (tcp:127.0.0.1:PORT or serial:/dev/pts/N) on the first line, records\n"
      "every byte until the sender closes the line, writes them to FILE and says how many.\n";
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view kind = argv[1];
  std::string out;
  FakeCutter::Behaviour behaviour;
  long waitSeconds = 120;
  // Options are read as name and value pairs, so a last name with no value is never looked at:
  // "tcp --out" gives argc 3, the loop body does not run, and the empty out ends in the usage text
  // below.
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--out") {
      out = value;
    } else if (option == "--xoff-after") {
      behaviour.kind = FakeCutter::Behaviour::Kind::kXoff;
      behaviour.after = std::strtoul(value, nullptr, 10);
    } else if (option == "--hold-ms") {
      behaviour.hold = std::chrono::milliseconds(std::strtol(value, nullptr, 10));
    } else if (option == "--wait-s") {
      waitSeconds = std::strtol(value, nullptr, 10);
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if ((kind != "tcp" && kind != "pty") || out.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // A negative hold becomes 300 ms here, even one given as --hold-ms -1.
  if (behaviour.kind == FakeCutter::Behaviour::Kind::kXoff && behaviour.hold.count() < 0) {
    behaviour.hold = std::chrono::milliseconds(300);
  }
  FakeCutter cutter(kind == "tcp" ? FakeCutter::Line::kTcp : FakeCutter::Line::kPty, behaviour);
  // endl flushes, which matters when the output is a pipe: the reader needs the port before
  // anything can connect, and the next call blocks.
  std::cout << cutter.Port() << std::endl;
  if (!cutter.WaitClosed(std::chrono::seconds(waitSeconds))) {
    std::cerr << "fake-cutter: nobody sent anything within " << waitSeconds << " s\n";
    return 1;
  }
  const std::string received = cutter.Received();
  // Binary mode and an explicit size keep the file byte for byte what arrived, zero bytes
  // included.
  std::ofstream(out, std::ios::binary)
      .write(received.data(), static_cast<std::streamsize>(received.size()));
  std::cout << "fake-cutter: received " << received.size() << " bytes";
  if (cutter.XoffSent()) {
    std::cout << " (paused it once with XOFF; " << cutter.ReceivedDuringXoff()
              << " bytes were still on the way)";
  }
  std::cout << std::endl;
  return 0;
}
