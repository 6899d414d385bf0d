// A line to the cutter over an Asio stream (socket, serial port, device), shared by the POSIX and Win32 sides.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// What a line can tell about the bytes it took, and how it ends.
template <class Stream>
struct LineEnd {
  // How a line learns that what it was handed is at the cutter.
  enum class Confirm : uint8_t {
    kNone,       // it cannot (a device): only the close is left
    kQueue,      // `pending` reaches 0 (a serial line's output queue, TCP's acknowledgements)
    kPeerClose,  // TCP: our end of file, then the cutter's own close
  };
  Confirm confirm = Confirm::kNone;
  // The bytes handed over (handedOver in all) that are not yet known at the cutter; sets error
  // when the system cannot tell, which is never taken as none.
  std::function<uint64_t(Stream&, uint64_t handedOver, std::error_code&)> pending;
  // The call `pending` makes, for its failures.
  const char* pendingCall = "";
  // Throws away what is queued, for a line closed after a cancel.
  std::function<void(Stream&)> drop;
  // Whatever the cutter said meanwhile is not an answer to anything (a serial line's input).
  std::function<void(Stream&)> discardInput;
};

// Every write bounded by the stall time and woken by cancel; the line's end confirmed as its
// LineEnd says.
template <class Stream>
class AsioPort final : public Transport {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr bool kTcp = std::is_same_v<Stream, asio::ip::tcp::socket>;
  using Confirm = typename LineEnd<Stream>::Confirm;

  AsioPort(std::unique_ptr<asio::io_context> io, std::unique_ptr<Stream> stream, std::string name,
           std::chrono::milliseconds stall, LineEnd<Stream> end = {})
      : io_(std::move(io)),
        stream_(std::move(stream)),
        timer_(*io_),
        name_(std::move(name)),
        stall_(stall),
        end_(std::move(end)) {}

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
    if (end_.confirm != Confirm::kQueue) return false;
    switch (Drain(stall_, cancel)) {
      case Drained::kYes: return true;
      case Drained::kCancelled: return false;
      case Drained::kStalled: break;
    }
    throw StallError(name_, stall_);
  }

  bool Finish(CancelToken* cancel) override {
    if (end_.confirm == Confirm::kQueue) {
      switch (Drain(stall_, cancel)) {
        case Drained::kYes: break;
        case Drained::kCancelled: Abandon(std::chrono::milliseconds(0)); return false;
        case Drained::kStalled: throw StallError(name_, stall_);
      }
    }
    if (end_.confirm == Confirm::kPeerClose) {
      std::error_code error;
      ShutdownSend(error);
      if (error) throw LineFailure("shutdown", error);
      switch (WaitPeerClose(stall_, error, cancel)) {
        case PeerEnd::kClosed: break;
        case PeerEnd::kCancelled: Abandon(std::chrono::milliseconds(0)); return false;
        case PeerEnd::kTimedOut: throw CloseWaitError(name_, stall_);
        case PeerEnd::kFailed:
          throw LineFailure("waiting for the cutter's close", error,
                            "; nothing of the job counts as sent");
      }
    }
    Close();
    return true;
  }

  bool Abandon(std::chrono::milliseconds grace) noexcept override {
    bool delivered = false;
    try {
      if (end_.confirm == Confirm::kQueue) delivered = Drain(grace, nullptr) == Drained::kYes;
      if (end_.confirm == Confirm::kPeerClose) {
        std::error_code error;
        ShutdownSend(error);
        delivered = !error && WaitPeerClose(grace, error) == PeerEnd::kClosed;
      }
    } catch (...) {
      delivered = false;
    }
    try {
      // A line closed while held: what is queued never goes, and the close does not wait for it.
      if (!delivered && end_.drop) end_.drop(*stream_);
      Close();
    } catch (...) {
      std::error_code ignored;
      stream_->close(ignored);
    }
    return delivered;
  }

  uint64_t BytesTaken() const override { return taken_; }
  const std::string& Name() const override { return name_; }

 private:
  enum class Drained : uint8_t { kYes, kStalled, kCancelled };
  enum class PeerEnd : uint8_t { kClosed, kTimedOut, kFailed, kCancelled };

  RunTimeError LineFailure(const char* call, std::error_code error, const char* after = "") const {
    return RunTimeError(0, name_ + ": " + call + ": " + error.message() + after, name_, error);
  }

  // Our end of file (TCP).
  void ShutdownSend(std::error_code& error) {
    if constexpr (kTcp) {
      stream_->shutdown(asio::socket_base::shutdown_send, error);
    } else {
      error = std::make_error_code(std::errc::not_supported);
    }
  }

  // The line's pending bytes polled until none are left; `wait` without progress is a stall.
  // A line that cannot tell is a failure, never taken as drained.
  Drained Drain(std::chrono::milliseconds wait, CancelToken* cancel) {
    auto deadline = Clock::now() + wait;
    std::optional<uint64_t> before;
    for (;;) {
      std::error_code error;
      const uint64_t now = end_.pending(*stream_, handedOver_, error);
      if (error) throw LineFailure(end_.pendingCall, error);
      if (now == 0) break;
      if (before && now < *before) deadline = Clock::now() + wait;
      before = now;
      if (cancel && cancel->Cancelled()) return Drained::kCancelled;
      if (Clock::now() >= deadline) return Drained::kStalled;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (end_.discardInput) end_.discardInput(*stream_);
    return Drained::kYes;
  }

  // After our end of file: reads and drops what the cutter sends until its own end of file, for
  // `wait` (started again while the cutter is still taking our bytes, where the system can tell).
  // Its end of file counts once nothing of ours is left unacknowledged, where the system can tell.
  PeerEnd WaitPeerClose(std::chrono::milliseconds wait, std::error_code& failure,
                        CancelToken* cancel = nullptr) {
    if constexpr (kTcp) {
      ++generation_;
      io_->restart();
      deadline_ = Clock::now() + wait;
      std::optional<uint64_t> pendingBefore;
      bool eof = false;
      bool timedOut = false;
      bool cancelled = false;
      failure = {};
      std::function<void()> read = [&] {
        stream_->async_read_some(asio::buffer(discard_), [&](std::error_code error, size_t) {
          if (error == asio::error::eof) {
            eof = true;
            timer_.cancel();
          } else if (error) {
            if (!timedOut) failure = error;
            timer_.cancel();
          } else {
            read();
          }
        });
      };
      std::function<void()> tick = [&] {
        timer_.expires_after(std::chrono::milliseconds(50));
        timer_.async_wait([&](std::error_code error) {
          if (error) return;
          if (end_.pending) {
            std::error_code unknown;
            const uint64_t now = end_.pending(*stream_, handedOver_, unknown);
            if (!unknown && pendingBefore && now < *pendingBefore) deadline_ = Clock::now() + wait;
            if (!unknown) pendingBefore = now;
          }
          if (cancel && cancel->Cancelled()) {
            cancelled = timedOut = true;
            std::error_code ignored;
            stream_->cancel(ignored);
            return;
          }
          if (Clock::now() >= deadline_) {
            timedOut = true;
            std::error_code ignored;
            stream_->cancel(ignored);
            return;
          }
          tick();
        });
      };
      read();
      tick();
      io_->run();
      io_->restart();
      if (cancelled) return PeerEnd::kCancelled;
      if (failure) return PeerEnd::kFailed;
      if (!eof) return PeerEnd::kTimedOut;
      // An end of file while bytes of ours are still unacknowledged is a cutter that stopped
      // sending, not one that read the job: they are waited for in what is left of the time.
      if (end_.pending) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(deadline_ - Clock::now(), Clock::duration::zero()));
        try {
          if (Drain(left, nullptr) != Drained::kYes) return PeerEnd::kTimedOut;
        } catch (const RunTimeError&) {
          return PeerEnd::kTimedOut;
        }
      }
      return PeerEnd::kClosed;
    } else {
      failure = std::make_error_code(std::errc::not_supported);
      return PeerEnd::kFailed;
    }
  }

  void Close() {
    std::error_code error;
    if constexpr (kTcp) {
      // Unread input would make the close a reset, which can throw away what the cutter has not
      // read yet: our end of file goes first, then what the cutter said is dropped.
      stream_->shutdown(asio::socket_base::shutdown_send, error);
      error = {};
      stream_->non_blocking(true, error);
      while (!error && stream_->available(error) > 0 && !error) {
        stream_->read_some(asio::buffer(discard_), error);
      }
      error = {};
    }
    stream_->close(error);
    if (error) throw LineFailure("close", error);
  }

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
    const uint64_t generation = ++generation_;
    if (cancel) {
      cancel->SetWake([this, generation] {
        asio::post(*io_, [this, generation] {
          // A wake left over from an earlier write must not stop a later wait.
          if (generation != generation_) return;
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
    handedOver_ += written_;
    if (failure_) throw LineFailure("write", failure_);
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
  LineEnd<Stream> end_;

  std::string_view bytes_;
  size_t written_ = 0;
  uint64_t taken_ = 0;
  bool done_ = false;
  bool stalled_ = false;
  std::error_code failure_;
  std::chrono::milliseconds writeStall_{};
  Clock::time_point deadline_;
  // Each wait's own number, so that a cancel's wake meant for one never stops the next.
  uint64_t generation_ = 0;
  uint64_t handedOver_ = 0;
  char discard_[4096];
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
std::unique_ptr<Transport> OpenTcp(const PortSpec& port, const PortOptions& options,
                                   CancelToken* cancel);
// Each system's own side (sender/posix, sender/win32): a serial line with its settings, and a
// file port that may name a device.
std::unique_ptr<Transport> OpenSerial(const PortSpec& port, const PortOptions& options);
std::unique_ptr<Transport> OpenFileTarget(const PortSpec& port, const PortOptions& options);

// The bytes handed to a TCP socket (handedOver in all) that the peer has not acknowledged yet;
// sets error when this system cannot tell. Each system's own (sender/posix, sender/win32).
uint64_t TcpUnacknowledged(asio::ip::tcp::socket& socket, uint64_t handedOver,
                           std::error_code& error);
// The system call TcpUnacknowledged makes, for its failures.
extern const char* const kTcpUnacknowledgedCall;

}  // namespace kerfline::sender
