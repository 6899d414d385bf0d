// Serial lines and devices on POSIX through standalone Asio: termios settings, the output queue, file ports that are devices, TCP's unacknowledged bytes.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif

#include <algorithm>

#include <asio.hpp>

#include "sender/AsioPort.h"

namespace kerfline::sender {

std::unique_ptr<Transport> OpenSerial(const PortSpec& port, const PortOptions& options) {
  auto io = std::make_unique<asio::io_context>();
  const std::string name = port.Text();
  auto line = OpenSerialLine(*io, name, port.target, options, {"open", "tcsetattr"});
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
  LineEnd<asio::serial_port> end;
  end.confirm = LineEnd<asio::serial_port>::Confirm::kQueue;
  // Bytes still queued for the line must leave before a part counts as sent.
  end.pending = [](asio::serial_port& opened, uint64_t, std::error_code& error) -> uint64_t {
    int queued = 0;
    if (::ioctl(opened.native_handle(), TIOCOUTQ, &queued) != 0) {
      error = LastSystemError();
      return 0;
    }
    return static_cast<uint64_t>(std::max(queued, 0));
  };
  end.pendingCall = "TIOCOUTQ";
  // A line closed while held: what is queued never goes, and the close does not wait for it.
  end.drop = [](asio::serial_port& opened) { ::tcflush(opened.native_handle(), TCIOFLUSH); };
  end.discardInput = [](asio::serial_port& opened) { ::tcflush(opened.native_handle(), TCIFLUSH); };
  return std::make_unique<AsioPort<asio::serial_port>>(std::move(io), std::move(line), name,
                                                       options.stallTimeout, std::move(end));
}

// SIOCOUTQ: what the socket holds that the peer has not acknowledged, sent or not.
const char* const kTcpUnacknowledgedCall = "SIOCOUTQ";

uint64_t TcpUnacknowledged(asio::ip::tcp::socket& socket, uint64_t, std::error_code& error) {
#ifndef SIOCOUTQ
  error = std::make_error_code(std::errc::not_supported);
  return 0;
#endif
  int queued = 0;
  if (::ioctl(socket.native_handle(), SIOCOUTQ, &queued) != 0) {
    error = LastSystemError();
    return 0;
  }
  return static_cast<uint64_t>(std::max(queued, 0));
}

namespace {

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

std::unique_ptr<Transport> OpenFileTarget(const PortSpec& port, const PortOptions& options) {
  struct stat info {};
  if (::stat(port.target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) {
      PortFailure(port.Text(), "open", std::make_error_code(std::errc::is_a_directory));
    }
    return OpenDevice(port, options);
  }
  return OpenFilePort(port.target);
}

}  // namespace kerfline::sender
