// fake-cutter: the tests' fake cutter as a program, for the demo and the command-line tests.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/FakeCutter.h"

using kerfline::testing::FakeCutter;

// Turns the arguments into a line kind and a FakeCutter::Behaviour, starts the cutter and blocks
// in WaitClosed until it reports the line closed or the wait runs out. The received bytes are
// fetched from the cutter only after that and written in one go. The exit code is 0 after a
// recording or a never-read run, 1 when the wait fails and 2 for wrong usage.
int main(int argc, char** argv) {
  constexpr std::string_view kUsage =
      "usage: fake-cutter tcp|pty --out FILE [--xoff-after N --hold-ms M] [--wait-s S]\n"
      "                   [--never-read | --keep-open]\n"
      "Prints its port (tcp:127.0.0.1:PORT or serial:/dev/pts/N) on the first line, records\n"
      "every byte until the sender closes the line, writes them to FILE and says how many.\n"
      "Over TCP it closes its end after the sender's, which is how the sender knows the job\n"
      "arrived. --never-read: takes the connection, reads nothing and keeps it open for S\n"
      "seconds. --keep-open: reads everything but never closes its end (tcp).\n";
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view kind = argv[1];
  std::string out;
  FakeCutter::Behaviour behaviour;
  long waitSeconds = 120;
  for (int i = 2; i < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--never-read" || option == "--keep-open") {
      behaviour.kind = option == "--never-read" ? FakeCutter::Behaviour::Kind::kNeverRead
                                                : FakeCutter::Behaviour::Kind::kKeepOpen;
      // A flag has no value, so this takes back half of the loop's step of two: a flag at 2 is
      // followed by the option at 3.
      --i;
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << kUsage;
      return 2;
    }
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
  // The output file is required even with --never-read, which returns before writing one.
  if ((kind != "tcp" && kind != "pty") || out.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Settled after the loop, so --hold-ms may stand before or after --xoff-after.
  if (behaviour.kind == FakeCutter::Behaviour::Kind::kXoff && behaviour.hold.count() < 0) {
    behaviour.hold = std::chrono::milliseconds(300);
  }
  // Taken before the wait, so --keep-open counts it in: with --wait-s 10 and a sender done after 4
  // s, about 6 s remain.
  const auto start = std::chrono::steady_clock::now();
  FakeCutter cutter(kind == "tcp" ? FakeCutter::Line::kTcp : FakeCutter::Line::kPty, behaviour);
  // The flush matters: a script reading through a pipe needs the port before the wait begins.
  std::cout << cutter.Port() << std::endl;
  if (behaviour.kind == FakeCutter::Behaviour::Kind::kNeverRead) {
    // Nothing is read, so nothing ends it but the time.
    cutter.WaitClosed(std::chrono::seconds(waitSeconds));
    std::cout << "fake-cutter: read nothing for " << waitSeconds << " s" << std::endl;
    return 0;
  }
  if (!cutter.WaitClosed(std::chrono::seconds(waitSeconds))) {
    std::cerr << "fake-cutter: nobody sent anything within " << waitSeconds << " s\n";
    return 1;
  }
  const std::string received = cutter.Received();
  // The temporary stream closes at the end of this statement, so the file is written before the
  // count is printed. Binary mode keeps line breaks as they came.
  std::ofstream(out, std::ios::binary)
      .write(received.data(), static_cast<std::streamsize>(received.size()));
  std::cout << "fake-cutter: received " << received.size() << " bytes";
  if (cutter.XoffSent()) {
    std::cout << " (paused it once with XOFF; " << cutter.ReceivedDuringXoff()
              << " bytes were still on the way)";
  }
  std::cout << std::endl;
  if (behaviour.kind == FakeCutter::Behaviour::Kind::kKeepOpen) {
    // Our end stays open until the time is over, whatever the sender waits for.
    std::this_thread::sleep_until(start + std::chrono::seconds(waitSeconds));
  }
  return 0;
}
