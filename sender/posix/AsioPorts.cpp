// Serial lines and devices on POSIX through standalone Asio: termios settings, the output queue, file ports that are devices.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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
  return std::make_unique<AsioPort<asio::serial_port>>(
      std::move(io), std::move(line), name, options.stallTimeout,
      [](asio::serial_port& opened, std::chrono::milliseconds wait, CancelToken* cancel) {
        // Bytes still queued for the line must leave before a part counts as sent; a line held
        // by XOFF must not hold the sender.
        const int fd = opened.native_handle();
        const bool drained = WaitQueueEmpty(wait, cancel, [fd]() -> std::optional<long> {
          int queued = 0;
          if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return std::nullopt;
          return queued;
        });
        // Whatever the cutter said meanwhile is not read.
        ::tcflush(fd, TCIFLUSH);
        return drained;
      },
      // A line closed while held: what is queued never goes, and close does not wait for it.
      [](asio::serial_port& opened) { ::tcflush(opened.native_handle(), TCIOFLUSH); });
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
