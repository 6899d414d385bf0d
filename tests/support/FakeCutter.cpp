// The fake cutter's loop: accept or hold the pty, read everything, pause, stall or drop on request.
#include "tests/support/FakeCutter.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace kerfline::testing {

namespace {

// Plays the cutter at the far end of the sender's line, on a thread of its own. The constructor
// opens a loopback socket or a pty and starts Run(), which waits for bytes, records them and acts
// once the chosen number has arrived. Run() alone writes the recorded bytes and flags, under the
// mutex that the public readers also take. A test opens Port(), sends, calls WaitClosed() and then
// looks at what was received; the destructor stops the thread before closing the descriptors.
constexpr unsigned char kXon = 0x11;
constexpr unsigned char kXoff = 0x13;

// Call it straight after the failed call, before something else changes errno.
[[noreturn]] void Fail(const char* call) {
  throw std::system_error(errno, std::generic_category(), call);
}

}  // namespace

FakeCutter::FakeCutter(Line line) : FakeCutter(line, Behaviour{}) {}

FakeCutter::FakeCutter(Line line, Behaviour behaviour) : line_(line), behaviour_(behaviour) {
  if (line == Line::kTcp) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) Fail("socket");
    // A small receive buffer, so that a cutter that stops reading soon stops the sender.
    const int small = 4096;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // The port is left at zero, so the system picks a free one and getsockname reads it back for
    // the port text.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) Fail("bind");
    if (::listen(listenFd_, 1) != 0) Fail("listen");
    socklen_t size = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  } else {
    char name[256] = {};
    if (::openpty(&fd_, &slaveFd_, name, nullptr, nullptr) != 0) Fail("openpty");
    // Raw mode keeps the terminal layer from echoing, translating line ends or swallowing XON and
    // XOFF.
    termios attributes{};
    ::tcgetattr(slaveFd_, &attributes);
    ::cfmakeraw(&attributes);
    ::tcsetattr(slaveFd_, TCSANOW, &attributes);
    port_ = std::string("serial:") + name;
  }
  // Started last, because Run() uses the descriptors set above.
  thread_ = std::thread([this] { Run(); });
}

FakeCutter::~FakeCutter() {
  // Run() waits at most 20 ms at a time before it looks at the flag again, so the join is short.
  stop_ = true;
  thread_.join();
  if (fd_ >= 0) ::close(fd_);
  if (slaveFd_ >= 0) ::close(slaveFd_);
  if (listenFd_ >= 0) ::close(listenFd_);
}

void FakeCutter::SendByte(unsigned char byte) {
  while (::write(fd_, &byte, 1) != 1 && errno == EINTR) {
  }
}

void FakeCutter::Record(const char* data, size_t size) {
  std::lock_guard lock(mutex_);
  received_.append(data, size);
  if (xoffSent_ && !xonSent_) duringXoff_ += size;
}

void FakeCutter::Run() {
  using Clock = std::chrono::steady_clock;
  if (line_ == Line::kTcp) {
    while (!stop_) {
      pollfd waiting{listenFd_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) == 1) {
        fd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        break;
      }
    }
    if (fd_ < 0) return;
  }
  bool sawSender = false;
  bool stalled = behaviour_.kind == Behaviour::Kind::kNeverRead;
  Clock::time_point xoffAt{};
  char buffer[4096];
  while (!stop_) {
    const size_t got = received_.size();
    if (!xoffSent_ && behaviour_.kind == Behaviour::Kind::kXoff && got >= behaviour_.after &&
        sawSender) {
      SendByte(kXoff);
      std::lock_guard lock(mutex_);
      xoffSent_ = true;
      xoffAt = Clock::now();
    }
    if (xoffSent_ && !xonSent_ && behaviour_.hold.count() >= 0 &&
        Clock::now() - xoffAt >= behaviour_.hold) {
      SendByte(kXon);
      std::lock_guard lock(mutex_);
      xonSent_ = true;
    }
    if (behaviour_.kind == Behaviour::Kind::kDrop && got >= behaviour_.after && sawSender) {
      if (line_ == Line::kTcp) {
        // Gone at once, as a cutter switched off: a reset, not an orderly end the sender could
        // go on writing into until our window is full.
        const linger reset{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd_);
        fd_ = -1;
      }
      break;
    }
    if (behaviour_.kind == Behaviour::Kind::kStall && got >= behaviour_.after && sawSender) {
      stalled = true;
    }
    if (stalled) {
      // A cutter that takes nothing more, until the test is over.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, 10) != 1) continue;
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      if (!sawSender && slaveFd_ >= 0) {
        // From now on the sender's own end keeps the pty up; its close ends the recording.
        ::close(slaveFd_);
        slaveFd_ = -1;
      }
      sawSender = true;
      Record(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The connection's end, or the pty's last slave end gone (EIO).
    break;
  }
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  if (line_ == Line::kTcp && behaviour_.kind == Behaviour::Kind::kKeepOpen) {
    // The line stays up, with what the sender sends after its end of file (nothing) unread.
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (line_ == Line::kTcp && fd_ >= 0) {
    // Our end of file after the sender's: the job is here.
    ::shutdown(fd_, SHUT_RDWR);
  }
}

bool FakeCutter::WaitClosed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return closed_; });
}

std::string FakeCutter::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

size_t FakeCutter::ReceivedDuringXoff() {
  std::lock_guard lock(mutex_);
  return duringXoff_;
}

bool FakeCutter::XoffSent() {
  std::lock_guard lock(mutex_);
  return xoffSent_;
}

}  // namespace kerfline::testing
