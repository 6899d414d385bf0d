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

// A cancel while the job was planned or the line opened: nothing was sent.
struct CancelledBeforeSending : std::exception {
  const char* what() const noexcept override { return "cancelled before anything was sent"; }
};

// A cutter that took no data for the stall time.
RunTimeError StallError(const std::string& port, std::chrono::milliseconds stall);
// A TCP cutter that did not close its end within `wait` after ours: nothing of the job is known
// to have reached it.
RunTimeError CloseWaitError(const std::string& port, std::chrono::milliseconds wait);

class Transport {
 public:
  virtual ~Transport() = default;
  // Hands bytes to the cutter and returns how many it took: all of them, or fewer when cancel
  // (when given) came first. Throws StallError when the cutter takes nothing for the stall time,
  // RunTimeError with the system's reason when the line fails.
  virtual size_t Write(std::string_view bytes, CancelToken* cancel) = 0;
  // The line's last words after a cancel (the end of the command under way and a pen-up): as
  // much of bytes as the line takes within grace. Never a stall error, never longer than grace.
  virtual size_t WriteLast(std::string_view bytes, std::chrono::milliseconds grace) = 0;
  // Waits, within the stall time and until cancel, until every byte handed over so far is known
  // to be at the cutter as far as this line can tell. True when it can tell now (a serial
  // line's output has drained; TCP with acknowledgements: every byte acknowledged); false when
  // only Finish can tell (TCP: the cutter's own close; a file port: the file written) or when
  // cancel came. Throws like Write.
  virtual bool Deliver(CancelToken* cancel) = 0;
  // The job is over and every byte was handed over: waits within the stall time until all of it
  // is known at the cutter (the serial queue drained; TCP: our side closed and the cutter's
  // close seen, or every byte acknowledged when that is the setting; a file: replaced), then
  // closes the line. Throws StallError when the queue or the acknowledgements stood still for
  // the stall time, CloseWaitError when the cutter's close did not come, RunTimeError when the
  // line failed; after any of them nothing of the job counts as sent.
  // A cancel during that wait ends it at once: the line is then closed as by Abandon, nothing
  // more counts as at the cutter, and Finish returns false.
  virtual bool Finish(CancelToken* cancel) = 0;
  // Closes the line after a cancel or a failure, waiting at most grace for what is queued to
  // leave (TCP: for the cutter's close after ours, or the acknowledgements), then dropping it.
  // True when everything handed over is known at the cutter even so.
  virtual bool Abandon(std::chrono::milliseconds grace) noexcept = 0;
  // Every byte the line took since it opened, those of a Write that then failed included.
  virtual uint64_t BytesTaken() const = 0;
  virtual const std::string& Name() const = 0;
};

// How long a cancelled line is given for its pen-up before it is closed regardless.
inline constexpr std::chrono::milliseconds kCancelGrace{1000};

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
  // TCP: the job is at the cutter once every byte is acknowledged, for cutters that keep the
  // line open; otherwise only once the cutter closes its end after ours.
  bool tcpEndOnAcknowledge = false;
};

// Opens the port. A port that cannot be opened is message 103 with the system's reason.
// Serial lines and TCP need the system's side (sender/posix on POSIX); a file works anywhere.
// A cancel while a TCP connect waits ends it at once (CancelledBeforeSending).
std::unique_ptr<Transport> OpenPort(const PortSpec& port, const PortOptions& options,
                                    CancelToken* cancel = nullptr);

// A file port that is a plain file (or none yet): the bytes are gathered and the file is
// replaced by them at Finish, as every file the program writes.
std::unique_ptr<Transport> OpenFilePort(const std::string& path);

}  // namespace kerfline::sender
