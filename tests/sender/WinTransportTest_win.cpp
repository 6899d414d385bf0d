// The sender's Windows side under Wine: TCP to a loopback listener byte for byte, ports that cannot open, the work folder's lock.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <thread>

#include "sender/SenderLock.h"
#include "tests/sender/SenderTestSupport.h"

namespace kerfline::sender {
namespace {

// A cutter on the loopback: takes one connection and keeps every byte until the sender closes.
class LoopbackCutter {
 public:
  LoopbackCutter() : acceptor_(io_, {asio::ip::address_v4::loopback(), 0}), peer_(io_) {
    acceptor_.async_accept(peer_, [this](std::error_code error) {
      if (!error) Read();
    });
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LoopbackCutter() {
    io_.stop();
    thread_.join();
  }

  std::string Port() const {
    return "tcp:127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
  }
  // What arrived, once the sender has closed its side.
  std::string Received() {
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  void Read() {
    peer_.async_read_some(asio::buffer(buffer_), [this](std::error_code error, size_t n) {
      received_.append(buffer_, n);
      if (!error) Read();
    });
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket peer_;
  char buffer_[4096];
  std::string received_;
  std::thread thread_;
};

Job SmallJob() {
  Job job;
  JobPart part;
  ReadDrawing("IN;PU0,0;PD400,0,400,400,0,400,0,0;PU0,0;SP0;", part.lines, part.drawing);
  job.parts.push_back(std::move(part));
  return job;
}

TEST(SenderWindows, TcpDeliversTheJobByteForByte) {
  // What a native send of the same job gives, pinned.
  constexpr std::string_view kSent = "";
  const Job job = SmallJob();
  LoopbackCutter cutter;
  auto transport = OpenPort(*ParsePort(cutter.Port()), {});
  CancelToken cancel;
  const SendReport report = SendJob(SystemPlatform(), job, {}, *transport, cancel, {}, false);
  EXPECT_EQ(report.outcome, SendOutcome::kSent);
  const std::string received = cutter.Received();
  EXPECT_EQ(received, AllBytes(job, {}));
  EXPECT_EQ(received, kSent);
}

TEST(SenderWindows, APortThatCannotOpenIsMessage103WithTheSystemsReason) {
  // A port nobody listens on: bound, then let go.
  std::string refused;
  {
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
    refused = "tcp:127.0.0.1:" + std::to_string(probe.local_endpoint().port());
  }
  TestFolder folder;
  struct Case {
    std::string port;
    std::string call;
    std::error_code cause;
  };
  const Case cases[] = {
      {"serial:COM255", "CreateFile", {ERROR_FILE_NOT_FOUND, asio::system_category()}},
      {refused, "connect", asio::error::connection_refused},
      {"file:" + folder.Path(), "open", std::make_error_code(std::errc::is_a_directory)},
  };
  for (const Case& c : cases) {
    try {
      OpenPort(*ParsePort(c.port), {});
      ADD_FAILURE() << c.port << " opened";
    } catch (const SenderError& failure) {
      EXPECT_EQ(failure.Message(), kUnknownPort) << c.port;
      EXPECT_EQ(failure.Cause(), c.cause) << c.port << ": " << failure.Description();
      EXPECT_FALSE(c.cause.message().empty()) << c.port;
      EXPECT_EQ(failure.Description(), c.port + ": " + c.call + ": " + c.cause.message());
    }
  }
}

TEST(SenderWindows, TheLockRefusesASecondHolderUntilTheFirstLetsGo) {
  TestFolder folder;
  auto first = LockWorkFolder(folder.Path());
  try {
    LockWorkFolder(folder.Path());
    ADD_FAILURE() << "a second sender took the lock";
  } catch (const SenderError& failure) {
    EXPECT_EQ(failure.Message(), kAlreadyRunning) << failure.Description();
  }
  first.reset();
  EXPECT_NO_THROW(LockWorkFolder(folder.Path()));
  // A folder that is not there is a file failure, not another sender.
  try {
    LockWorkFolder(folder.File("missing"));
    ADD_FAILURE() << "locked in a missing folder";
  } catch (const SenderError& failure) {
    ADD_FAILURE() << failure.Description();
  } catch (const RunTimeError& failure) {
    EXPECT_NE(failure.Description().find("Bladesend.lock"), std::string::npos)
        << failure.Description();
  }
}

}  // namespace
}  // namespace kerfline::sender
