// The parts of the transports every system shares: cancel, port names, the file port.
#include "sender/Transport.h"

#include <algorithm>
#include <charconv>

#include "platform/Files.h"
#include "platform/Numbers.h"
#include "sender/SenderLock.h"

namespace kerfline::sender {

// Wakes and stops a waiting job from another thread, turns port and flow texts into values and
// back, sorts device names, and sends to a file through the same interface as a line. CancelToken
// joins a flag that can be polled with a wake callback, and the order in which the two are set
// matters. FilePort gathers its bytes in a FileReplacement, which Finish or Abandon commits.
void CancelToken::Cancel() {
  // The flag is set before the lock is taken, and SetWake stores its callback before it reads the
  // flag, so a cancel racing with a registration is noticed by at least one side. Both may notice
  // it, so wake must bear being run twice.
  cancelled_.store(true);
  std::lock_guard lock(mutex_);
  // wake runs with the mutex held, so it must not call Cancel, SetWake or ClearWake on this token:
  // a thread cannot lock a std::mutex it already holds.
  if (wake_) wake_();
}

void CancelToken::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
  if (cancelled_.load() && wake_) wake_();
}

// Taking the mutex waits out a wake that is still running, so once this returns the callback's
// references are no longer needed.
void CancelToken::ClearWake() {
  std::lock_guard lock(mutex_);
  wake_ = nullptr;
}

RunTimeError StallError(const std::string& port, std::chrono::milliseconds stall) {
  std::string text = "the cutter on " + port + " took no data for ";
  AppendDecimal(text, stall.count());
  text += " ms (held by XOFF or a full line); the job was stopped";
  return RunTimeError(0, text, port);
}

RunTimeError CloseWaitError(const std::string& port, std::chrono::milliseconds wait) {
  std::string text = "the cutter on " + port + " did not close its end of the line within ";
  AppendDecimal(text, wait.count());
  text += " ms after the job's end; nothing of the job counts as sent";
  return RunTimeError(0, text, port);
}

std::string PortSpec::Text() const {
  switch (kind) {
    case Kind::kSerial: return "serial:" + target;
    // An IPv6 host is written without brackets: ::1 with 9100 gives tcp:::1:9100, which ParsePort
    // still reads back because it splits off the number at the last colon.
    case Kind::kTcp: return "tcp:" + target + ":" + DecimalText(tcpPort);
    case Kind::kFile: return "file:" + target;
  }
  return target;
}

std::optional<PortSpec> ParsePort(std::string_view text) {
  // Only the first colon ends the kind, so a file path may hold further colons.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view kind = text.substr(0, colon);
  const std::string_view rest = text.substr(colon + 1);
  if (rest.empty()) return std::nullopt;
  PortSpec port;
  if (kind == "serial" || kind == "file") {
    port.kind = kind == "serial" ? PortSpec::Kind::kSerial : PortSpec::Kind::kFile;
    port.target = std::string(rest);
    return port;
  }
  if (kind != "tcp") return std::nullopt;
  const size_t last = rest.rfind(':');
  if (last == std::string_view::npos || last == 0) return std::nullopt;
  const std::string_view number = rest.substr(last + 1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars into an unsigned accepts no sign or leading space and reports overflow; end must
  // also reach the end of the text, so 9100x is refused like 0 and 65536.
  if (error != std::errc() || end != number.data() + number.size() || value == 0 || value > 65535) {
    return std::nullopt;
  }
  std::string_view host = rest.substr(0, last);
  // [::1]:9100 names an IPv6 host.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  port.kind = PortSpec::Kind::kTcp;
  port.target = std::string(host);
  port.tcpPort = static_cast<uint16_t>(value);
  return port;
}

std::vector<std::string> DeviceNamesInOrder(std::vector<std::string> names,
                                            std::initializer_list<std::string_view> prefixes) {
  struct Found {
    std::string_view prefix;
    std::string name;
  };
  std::vector<Found> found;
  for (std::string& name : names) {
    for (const std::string_view prefix : prefixes) {
      if (name.size() > prefix.size() && name.starts_with(prefix) &&
          std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                      [](char c) { return c >= '0' && c <= '9'; })) {
        found.push_back({prefix, std::move(name)});
        break;
      }
    }
  }
  // The shorter number first, then by its digits: ttyS2 before ttyS10, and no digit string is
  // too long to order.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // Prefixes compare as text, not in the order the caller listed them: ttyACM0 comes before
    // ttyS0, and that before ttyUSB0.
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
  });
  std::vector<std::string> ports;
  for (Found& port : found) ports.push_back(std::move(port.name));
  return ports;
}

std::vector<std::string> SerialDeviceNames(std::vector<std::string> names) {
  return DeviceNamesInOrder(std::move(names), {"ttyS", "ttyUSB", "ttyACM"});
}

std::optional<Flow> ParseFlow(std::string_view text) {
  if (text == "none") return Flow::kNone;
  if (text == "xonxoff") return Flow::kXonXoff;
  if (text == "rtscts") return Flow::kRtsCts;
  return std::nullopt;
}

std::string_view FlowText(Flow flow) {
  switch (flow) {
    case Flow::kNone: return "none";
    case Flow::kXonXoff: return "xonxoff";
    case Flow::kRtsCts: return "rtscts";
  }
  return "none";
}

namespace {

class FilePort final : public Transport {
 public:
  explicit FilePort(std::string path) : file_(path), name_("file:" + path) {}

  size_t Write(std::string_view bytes, CancelToken* cancel) override {
    if (cancel && cancel->Cancelled()) return 0;
    file_.Append(bytes);
    return bytes.size();
  }
  size_t WriteLast(std::string_view bytes, std::chrono::milliseconds) override {
    file_.Append(bytes);
    return bytes.size();
  }
  // Nothing is anywhere until the file takes the old one's place.
  bool Deliver(CancelToken*) override { return false; }
  // Nothing waits here, so the cancel token goes unread; whatever Commit throws reaches the
  // caller.
  bool Finish(CancelToken*) override {
    file_.Commit();
    return true;
  }
  // A cancelled job's file holds what was sent up to the pen-up, as a line would have.
  bool Abandon(std::chrono::milliseconds) noexcept override {
    try {
      file_.Commit();
      return true;
    } catch (...) {
      return false;
    }
  }
  uint64_t BytesTaken() const override { return file_.Size(); }
  const std::string& Name() const override { return name_; }

 private:
  FileReplacement file_;
  std::string name_;
};

}  // namespace

std::unique_ptr<Transport> OpenFilePort(const std::string& path) {
  return std::make_unique<FilePort>(path);
}

}  // namespace kerfline::sender
