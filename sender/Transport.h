// The sender's way to the cutter, behind one interface: serial line, TCP or a file; and cancelling it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace kerfline::sender {

// Cancel asked for from any thread; a transport that waits registers how to wake it.
class CancelToken {
 public:
  void Cancel();
  bool Cancelled() const { return cancelled_.load(); }
  // wake runs at Cancel (or now, when cancel came already) until ClearWake.
  void SetWake(std::function<void()> wake);
  void ClearWake();

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::function<void()> wake_;
};

// A cutter that took no data for the stall time.
RunTimeError StallError(const std::string& port, std::chrono::milliseconds stall);

class Transport {
 public:
  virtual ~Transport() = default;
  // Hands bytes to the cutter and returns how many it took: all of them, or fewer when cancel
  // (when given) came first. Throws StallError when the cutter takes nothing for the stall time,
  // RunTimeError with the system's reason when the line fails.
  virtual size_t Write(std::string_view bytes, CancelToken* cancel) = 0;
  // Everything handed over has left; the port is closed. Throws like Write.
  virtual void Finish() = 0;
  virtual const std::string& Name() const = 0;
};

enum class Flow : uint8_t { kNone, kXonXoff, kRtsCts };

// Where to send: "serial:DEVICE", "tcp:HOST:PORT" or "file:PATH".
struct PortSpec {
  enum class Kind : uint8_t { kSerial, kTcp, kFile };
  Kind kind = Kind::kFile;
  std::string target;  // device, host or path
  uint16_t tcpPort = 0;

  std::string Text() const;
};
// Nothing when text is none of the three forms.
std::optional<PortSpec> ParsePort(std::string_view text);
std::optional<Flow> ParseFlow(std::string_view text);
std::string_view FlowText(Flow flow);

struct PortOptions {
  uint32_t baud = 9600;
  Flow flow = Flow::kNone;
  std::chrono::milliseconds connectTimeout{5000};
  // The cutter taking nothing for this long (XOFF held, socket full) ends the job.
  std::chrono::milliseconds stallTimeout{30000};
};

// Opens the port. A port that cannot be opened is message 103 with the system's reason.
// Serial lines and TCP need the system's side (sender/posix on POSIX); a file works anywhere.
std::unique_ptr<Transport> OpenPort(const PortSpec& port, const PortOptions& options);

// A file port that is a plain file (or none yet): the bytes are gathered and the file is
// replaced by them at Finish, as every file the program writes.
std::unique_ptr<Transport> OpenFilePort(const std::string& path);

}  // namespace kerfline::sender
