// Serial lines, TCP and devices through standalone Asio: every write bounded by the stall time, every wait cancellable.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <asio.hpp>

#include "sender/SenderJob.h"
#include "sender/Transport.h"

namespace kerfline::sender {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void PortFailure(const std::string& port, const std::string& call,
                              std::error_code error) {
  throw SenderError(kUnknownPort, port + ": " + call + ": " + error.message(), port, error);
}

template <class Stream>
class AsioPort final : public Transport {
 public:
  AsioPort(std::unique_ptr<asio::io_context> io, std::unique_ptr<Stream> stream, std::string name,
           std::chrono::milliseconds stall)
      : io_(std::move(io)),
        stream_(std::move(stream)),
        timer_(*io_),
        name_(std::move(name)),
        stall_(stall) {}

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
          stream_->cancel();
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
    if constexpr (std::is_same_v<Stream, asio::serial_port>) {
      // Bytes still queued for the line must leave before the port closes; a line held by
      // XOFF must not hold the sender.
      const int fd = stream_->native_handle();
      auto deadline = Clock::now() + stall_;
      int queued = 0, before = -1;
      while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
        if (queued != before) deadline = Clock::now() + stall_;
        before = queued;
        if (Clock::now() >= deadline) throw StallError(name_, stall_);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Whatever the cutter said meanwhile is not read: drop it with the line.
      ::tcflush(fd, TCIFLUSH);
    }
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
      stream_->cancel();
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

  std::string_view bytes_;
  size_t written_ = 0;
  bool done_ = false;
  bool stalled_ = false;
  std::error_code failure_;
  Clock::time_point deadline_;
};

std::unique_ptr<Transport> OpenSerial(const PortSpec& port, const PortOptions& options) {
  auto io = std::make_unique<asio::io_context>();
  auto line = std::make_unique<asio::serial_port>(*io);
  const std::string name = port.Text();
  std::error_code error;
  line->open(port.target, error);
  if (error) PortFailure(name, "open", error);
  using Base = asio::serial_port_base;
  const Base::flow_control::type flow =
      options.flow == Flow::kXonXoff  ? Base::flow_control::software
      : options.flow == Flow::kRtsCts ? Base::flow_control::hardware
                                      : Base::flow_control::none;
  if (line->set_option(Base::baud_rate(options.baud), error)) PortFailure(name, "baud rate", error);
  if (line->set_option(Base::character_size(8), error) ||
      line->set_option(Base::parity(Base::parity::none), error) ||
      line->set_option(Base::stop_bits(Base::stop_bits::one), error) ||
      line->set_option(Base::flow_control(flow), error)) {
    PortFailure(name, "tcsetattr", error);
  }
  if (options.flow == Flow::kXonXoff) {
    // The cutter's XOFF stops us; we never send one ourselves.
    termios attributes{};
    if (::tcgetattr(line->native_handle(), &attributes) == 0) {
      attributes.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
      attributes.c_iflag |= IXON;
      ::tcsetattr(line->native_handle(), TCSANOW, &attributes);
    }
  }
  // What the cutter sent before the job is not an answer to it.
  ::tcflush(line->native_handle(), TCIFLUSH);
  return std::make_unique<AsioPort<asio::serial_port>>(std::move(io), std::move(line), name,
                                                       options.stallTimeout);
}

std::unique_ptr<Transport> OpenTcp(const PortSpec& port, const PortOptions& options) {
  auto io = std::make_unique<asio::io_context>();
  auto socket = std::make_unique<asio::ip::tcp::socket>(*io);
  const std::string name = port.Text();
  asio::ip::tcp::resolver resolver(*io);
  asio::steady_timer timer(*io);
  std::error_code failure;
  bool timedOut = false;
  timer.expires_after(options.connectTimeout);
  timer.async_wait([&](std::error_code error) {
    if (error) return;
    timedOut = true;
    resolver.cancel();
    socket->cancel();
    std::error_code ignored;
    socket->close(ignored);
  });
  resolver.async_resolve(
      port.target, std::to_string(port.tcpPort),
      [&](std::error_code error, const asio::ip::tcp::resolver::results_type& found) {
        if (error) {
          failure = error;
          timer.cancel();
          return;
        }
        asio::async_connect(*socket, found, [&](std::error_code connectError, const auto&) {
          failure = connectError;
          timer.cancel();
        });
      });
  io->run();
  if (timedOut) {
    PortFailure(name, "connect", std::make_error_code(std::errc::timed_out));
  }
  if (failure) PortFailure(name, "connect", failure);
  // A small send buffer keeps what a cancel cannot call back small.
  std::error_code ignored;
  socket->set_option(asio::socket_base::send_buffer_size(16384), ignored);
  socket->set_option(asio::ip::tcp::no_delay(true), ignored);
  io->restart();
  return std::make_unique<AsioPort<asio::ip::tcp::socket>>(std::move(io), std::move(socket), name,
                                                           options.stallTimeout);
}

// A device or a pipe named as a file port: written as it takes data, like a line.
std::unique_ptr<Transport> OpenDevice(const PortSpec& port, const PortOptions& options) {
  const std::string name = port.Text();
  const int fd = ::open(port.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) PortFailure(name, "open", LastSystemError());
  auto io = std::make_unique<asio::io_context>();
  auto stream = std::make_unique<asio::posix::stream_descriptor>(*io, fd);
  return std::make_unique<AsioPort<asio::posix::stream_descriptor>>(
      std::move(io), std::move(stream), name, options.stallTimeout);
}

}  // namespace

std::unique_ptr<Transport> OpenPort(const PortSpec& port, const PortOptions& options) {
  switch (port.kind) {
    case PortSpec::Kind::kSerial: return OpenSerial(port, options);
    case PortSpec::Kind::kTcp: return OpenTcp(port, options);
    case PortSpec::Kind::kFile: {
      struct stat info {};
      if (::stat(port.target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
          PortFailure(port.Text(), "open", std::make_error_code(std::errc::is_a_directory));
        }
        return OpenDevice(port, options);
      }
      return OpenFilePort(port.target);
    }
  }
  return nullptr;
}

}  // namespace kerfline::sender
