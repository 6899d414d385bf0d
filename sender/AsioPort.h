// A line to the cutter over an Asio stream (socket, serial port, device), shared by the POSIX and Win32 sides.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <asio.hpp>

#include "sender/SenderJob.h"
#include "sender/Transport.h"

namespace kerfline::sender {

// A port that cannot be opened: message 103 with the call and the system's reason.
[[noreturn]] inline void PortFailure(const std::string& port, const std::string& call,
                                     std::error_code error) {
  throw SenderError(kUnknownPort, port + ": " + call + ": " + error.message(), port, error);
}

// Every write bounded by the stall time and woken by cancel. drain, when given, waits up to the
// time it is given (and until cancel) for the system's queue of a serial line to empty, and says
// whether it did; drop throws away what is queued, for a line closed after a cancel.
template <class Stream>
class AsioPort final : public Transport {
 public:
  using Clock = std::chrono::steady_clock;

  AsioPort(std::unique_ptr<asio::io_context> io, std::unique_ptr<Stream> stream, std::string name,
           std::chrono::milliseconds stall,
           std::function<bool(Stream&, std::chrono::milliseconds, CancelToken*)> drain = {},
           std::function<void(Stream&)> drop = {})
      : io_(std::move(io)),
        stream_(std::move(stream)),
        timer_(*io_),
        name_(std::move(name)),
        stall_(stall),
        drain_(std::move(drain)),
        drop_(std::move(drop)) {}

  size_t Write(std::string_view bytes, CancelToken* cancel) override {
    const auto [written, stalled] = WriteFor(bytes, cancel, stall_);
    if (stalled) throw StallError(name_, stall_);
    return written;
  }

  size_t WriteLast(std::string_view bytes, std::chrono::milliseconds grace) override {
    try {
      return WriteFor(bytes, nullptr, grace).first;
    } catch (const RunTimeError&) {
      return 0;
    }
  }

  bool Deliver(CancelToken* cancel) override {
    if (!drain_) return false;
    return drain_(*stream_, stall_, cancel);
  }

  void Finish() override {
    if (drain_ && !drain_(*stream_, stall_, nullptr)) throw StallError(name_, stall_);
    if constexpr (std::is_same_v<Stream, asio::ip::tcp::socket>) {
      std::error_code ignored;
      stream_->shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
    std::error_code error;
    stream_->close(error);
    if (error) throw RunTimeError(0, name_ + ": close: " + error.message(), name_, error);
  }

  bool Abandon(std::chrono::milliseconds grace) noexcept override {
    bool delivered = false;
    try {
      if (drain_) delivered = drain_(*stream_, grace, nullptr);
      if (!delivered && drop_) drop_(*stream_);
    } catch (...) {
      delivered = false;
    }
    std::error_code ignored;
    stream_->close(ignored);
    return delivered;
  }

  uint64_t BytesTaken() const override { return taken_; }
  const std::string& Name() const override { return name_; }

 private:
  // Bytes taken, and whether the line took nothing for `stall` before all of them went.
  std::pair<size_t, bool> WriteFor(std::string_view bytes, CancelToken* cancel,
                                   std::chrono::milliseconds stall) {
    if (cancel && cancel->Cancelled()) return {0, false};
    bytes_ = bytes;
    written_ = 0;
    done_ = stalled_ = false;
    failure_ = {};
    writeStall_ = stall;
    deadline_ = Clock::now() + stall;
    if (cancel) {
      cancel->SetWake([this] {
        asio::post(*io_, [this] {
          done_ = true;
          std::error_code ignored;
          stream_->cancel(ignored);
          timer_.cancel();
        });
      });
    }
    WriteMore();
    ArmTimer();
    io_->restart();
    io_->run();
    if (cancel) cancel->ClearWake();
    if (failure_) throw RunTimeError(0, name_ + ": write: " + failure_.message(), name_, failure_);
    return {written_, stalled_};
  }

  void WriteMore() {
    stream_->async_write_some(asio::buffer(bytes_.data() + written_, bytes_.size() - written_),
                              [this](std::error_code error, size_t n) {
                                written_ += n;
                                taken_ += n;
                                if (n > 0) deadline_ = Clock::now() + writeStall_;
                                if (error) {
                                  if (error != asio::error::operation_aborted) failure_ = error;
                                  Done();
                                  return;
                                }
                                if (written_ == bytes_.size() || done_) {
                                  Done();
                                  return;
                                }
                                WriteMore();
                              });
  }

  void ArmTimer() {
    timer_.expires_at(deadline_);
    timer_.async_wait([this](std::error_code error) {
      if (error || done_) return;
      if (Clock::now() < deadline_) {
        ArmTimer();
        return;
      }
      stalled_ = true;
      done_ = true;
      std::error_code ignored;
      stream_->cancel(ignored);
    });
  }

  void Done() {
    done_ = true;
    timer_.cancel();
  }

  std::unique_ptr<asio::io_context> io_;
  std::unique_ptr<Stream> stream_;
  asio::steady_timer timer_;
  std::string name_;
  std::chrono::milliseconds stall_;
  std::function<bool(Stream&, std::chrono::milliseconds, CancelToken*)> drain_;
  std::function<void(Stream&)> drop_;

  std::string_view bytes_;
  size_t written_ = 0;
  uint64_t taken_ = 0;
  bool done_ = false;
  bool stalled_ = false;
  std::error_code failure_;
  std::chrono::milliseconds writeStall_{};
  Clock::time_point deadline_;
};

// The system's calls a serial line failure names: they differ between systems.
struct SerialCalls {
  const char* open;
  const char* set;
};
// Opens the serial line, sets its speed, 8 data bits, no parity, one stop bit and the flow
// control; a failure is message 103.
std::unique_ptr<asio::serial_port> OpenSerialLine(asio::io_context& io, const std::string& name,
                                                  const std::string& device,
                                                  const PortOptions& options,
                                                  const SerialCalls& calls);

// Connects within the connect time; every system's sockets go through Asio alike.
std::unique_ptr<Transport> OpenTcp(const PortSpec& port, const PortOptions& options);
// Each system's own side (sender/posix, sender/win32): a serial line with its settings, and a
// file port that may name a device.
std::unique_ptr<Transport> OpenSerial(const PortSpec& port, const PortOptions& options);
std::unique_ptr<Transport> OpenFileTarget(const PortSpec& port, const PortOptions& options);

// The bytes still waiting in the system's queue of a serial line, polled until they have left:
// true then; false when `wait` passed without progress or cancel came. queued gives the count,
// or nothing on failure (taken as empty: the line cannot tell more).
template <class Queued>
bool WaitQueueEmpty(std::chrono::milliseconds wait, CancelToken* cancel, Queued queued) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + wait;
  long before = -1;
  for (std::optional<long> now = queued(); now && *now > 0; now = queued()) {
    if (*now != before) deadline = Clock::now() + wait;
    before = *now;
    if (Clock::now() >= deadline || (cancel && cancel->Cancelled())) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kerfline::sender
