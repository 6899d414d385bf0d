// A cutter on the loopback for the senders' Windows tests: takes one TCP connection and keeps every byte, at full speed or slowly, closing its end after the sender's.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kerfline::testing {

// Closes its end after the sender's, as a cutter that has the whole job does (kRecord), or
// reads nothing (kNeverRead), or never closes (kKeepOpen). A slow one reads a little at a time,
// as a cutter busy cutting, until told to read at full speed.
class LoopbackCutter {
 public:
  enum class Behaviour { kRecord, kNeverRead, kKeepOpen };
  struct Slowly {
    size_t bytes;                     // read at a time
    std::chrono::milliseconds pause;  // between two reads
  };

  explicit LoopbackCutter(Behaviour behaviour = Behaviour::kRecord,
                          std::optional<Slowly> slowly = {})
      : behaviour_(behaviour), slowly_(slowly), acceptor_(io_), pause_(io_), peer_(io_) {
    const asio::ip::tcp::endpoint at{asio::ip::address_v4::loopback(), 0};
    acceptor_.open(at.protocol());
    // A small window, so that a slow cutter holds the sender back soon, not once the system's
    // buffers are full.
    if (slowly_) acceptor_.set_option(asio::socket_base::receive_buffer_size(4096));
    acceptor_.bind(at);
    acceptor_.listen();
    acceptor_.async_accept(peer_, [this](std::error_code error) {
      if (!error && behaviour_ != Behaviour::kNeverRead) Read();
    });
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LoopbackCutter() {
    io_.stop();
    thread_.join();
  }
  LoopbackCutter(const LoopbackCutter&) = delete;
  LoopbackCutter& operator=(const LoopbackCutter&) = delete;

  uint16_t Number() const { return acceptor_.local_endpoint().port(); }
  std::string Port() const { return "tcp:127.0.0.1:" + std::to_string(Number()); }
  // A slow cutter reads at full speed from now on.
  void ReadFast() { fast_ = true; }
  // What arrived so far.
  size_t ReceivedSize() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }
  // What arrived, once the sender has closed its side (or the cutter stopped reading).
  std::string Received() {
    thread_.join();
    thread_ = std::thread([] {});
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void Read() {
    const size_t most =
        slowly_ && !fast_ ? std::min(slowly_->bytes, sizeof buffer_) : sizeof buffer_;
    peer_.async_read_some(asio::buffer(buffer_, most), [this](std::error_code error, size_t n) {
      {
        std::lock_guard lock(mutex_);
        received_.append(buffer_, n);
      }
      if (!error) {
        if (slowly_ && !fast_) {
          pause_.expires_after(slowly_->pause);
          pause_.async_wait([this](std::error_code) { Read(); });
        } else {
          Read();
        }
      } else if (error == asio::error::eof && behaviour_ == Behaviour::kRecord) {
        std::error_code ignored;
        peer_.shutdown(asio::socket_base::shutdown_send, ignored);
      }
    });
  }

  Behaviour behaviour_;
  std::optional<Slowly> slowly_;
  std::atomic<bool> fast_ = false;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer pause_;
  asio::ip::tcp::socket peer_;
  char buffer_[4096];
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

}  // namespace kerfline::testing
