// A cutter of our own for the sender's tests and the demo: loopback TCP or a pty, recording every byte.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace kerfline::testing {

class FakeCutter {
 public:
  enum class Line { kTcp, kPty };

  // What the cutter does once it has received `after` bytes. On TCP it closes its end once it
  // has read the sender's, as a cutter that has the whole job does, unless told otherwise.
  struct Behaviour {
    // kNeverRead: takes the connection and reads nothing at all, keeping the line open.
    // kKeepOpen: reads everything, and keeps its end open after the sender's end of file.
    enum class Kind { kRecord, kXoff, kStall, kDrop, kNeverRead, kKeepOpen };
    Kind kind = Kind::kRecord;
    size_t after = 0;
    // kXoff: how long XOFF is held before XON (it reads on meanwhile, as a cutter draining
    // its own buffer would not: what it reads then is what was on the way). Negative: never.
    std::chrono::milliseconds hold{-1};
  };

  explicit FakeCutter(Line line);
  FakeCutter(Line line, Behaviour behaviour);
  ~FakeCutter();
  FakeCutter(const FakeCutter&) = delete;
  FakeCutter& operator=(const FakeCutter&) = delete;

  // "serial:/dev/pts/N" or "tcp:127.0.0.1:PORT".
  std::string Port() const { return port_; }

  // Waits until the sender has closed its end (or the cutter dropped it), up to timeout; the
  // bytes received. False when the time ran out (always, for a cutter that reads nothing).
  bool WaitClosed(std::chrono::milliseconds timeout);
  std::string Received();
  // Bytes that arrived while XOFF was held.
  size_t ReceivedDuringXoff();
  bool XoffSent();

 private:
  void Run();
  void Record(const char* data, size_t size);
  void SendByte(unsigned char byte);

  Line line_;
  Behaviour behaviour_;
  std::string port_;
  int listenFd_ = -1;
  int fd_ = -1;       // the connection, or the pty's master
  int slaveFd_ = -1;  // kept open so that the master never reads a hang-up before the sender opens

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string received_;
  size_t duringXoff_ = 0;
  bool xoffSent_ = false;
  bool xonSent_ = false;
  bool closed_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kerfline::testing
