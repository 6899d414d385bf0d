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

// Every write bounded by the stall time and woken by cancel. drain, when given, runs at Finish
// before the port closes: the system's queue of a serial line must empty first.
template <class Stream>
class AsioPort final : public Transport {
 public:
  using Clock = std::chrono::steady_clock;

  AsioPort(std::unique_ptr<asio::io_context> io, std::unique_ptr<Stream> stream, std::string name,
           std::chrono::milliseconds stall, std::function<void(Stream&)> drain = {})
      : io_(std::move(io)),
        stream_(std::move(stream)),
        timer_(*io_),
        name_(std::move(name)),
        stall_(stall),
        drain_(std::move(drain)) {}

  size_t Write(std::string_view bytes, CancelToken* cancel) override {
    if (cancel && cancel->Cancelled()) return 0;
    bytes_ = bytes;
    written_ = 0;
    done_ = stalled_ = false;
    failure_ = {};
    deadline_ = Clock::now() + stall_;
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
    if (stalled_) throw StallError(name_, stall_);
    return written_;
  }

  void Finish() override {
    if (drain_) drain_(*stream_);
    if constexpr (std::is_same_v<Stream, asio::ip::tcp::socket>) {
      std::error_code ignored;
      stream_->shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    }
    std::error_code error;
    stream_->close(error);
    if (error) throw RunTimeError(0, name_ + ": close: " + error.message(), name_, error);
  }

  const std::string& Name() const override { return name_; }

 private:
  void WriteMore() {
    stream_->async_write_some(asio::buffer(bytes_.data() + written_, bytes_.size() - written_),
                              [this](std::error_code error, size_t n) {
                                written_ += n;
                                if (n > 0) deadline_ = Clock::now() + stall_;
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
  std::function<void(Stream&)> drain_;

  std::string_view bytes_;
  size_t written_ = 0;
  bool done_ = false;
  bool stalled_ = false;
  std::error_code failure_;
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

// The bytes still waiting in the system's queue of a serial line, polled until they have left;
// the stall time without progress ends the wait. queued gives the count, or nothing on failure.
template <class Queued>
void WaitQueueEmpty(const std::string& name, std::chrono::milliseconds stall, Queued queued) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + stall;
  long before = -1;
  for (std::optional<long> now = queued(); now && *now > 0; now = queued()) {
    if (*now != before) deadline = Clock::now() + stall;
    before = *now;
    if (Clock::now() >= deadline) throw StallError(name, stall);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace kerfline::sender
