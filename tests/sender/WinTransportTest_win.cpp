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

// Sends the job over TCP to the loopback cutter and returns what it received.
std::string SendOverTcp(const Job& job, const SendOptions& options) {
  LoopbackCutter cutter;
  auto transport = OpenPort(*ParsePort(cutter.Port()), {});
  CancelToken cancel;
  const SendReport report = SendJob(SystemPlatform(), job, options, *transport, cancel, {}, false);
  EXPECT_EQ(report.outcome, SendOutcome::kSent);
  return cutter.Received();
}

TEST(SenderWindows, TcpDeliversTheJobByteForByte) {
  TestFolder folder;
  const std::string square = folder.File("square.plt");
  TestFolder::Write(square, "IN;PU0,0;PD400,0,400,400,0,400,0,0;PU0,0;SP0;");
  SendOptions options;
  options.knifeOffsetMm = 0.25;
  options.turnKnife = true;
  options.overcutMm = 0.5;
  // What `kerfline send square.plt --knife-offset-mm 0.25 --turn-knife --overcut-mm 0.5` gives
  // on Linux: the arcs' numbers come out the same from the Windows runtime.
  constexpr std::string_view kSentNatively =
      "IN;PU10,0;PD410,0,410,1,409,4,408,6,406,8,404,9,402,10,400,10,400,410,399,410,396,409,394,"
      "408,392,406,391,404,390,402,390,400,-10,400,-10,399,-9,396,-8,394,-6,392,-4,391,-2,390,0,"
      "390,0,-10,1,-10,4,-9,6,-8,8,-6,9,-4,10,-2,10,0,30,0;PU0,0;SP0;";
  EXPECT_EQ(SendOverTcp(ReadFileJob({square}), options), kSentNatively);

  // Many writes, each waiting on the socket: the same bytes as the jobs' writer gives.
  Job large;
  JobPart part;
  ReadDrawing(LargeDrawing(200000), part.lines, part.drawing);
  large.parts.push_back(std::move(part));
  const std::string received = SendOverTcp(large, {});
  EXPECT_EQ(received.size(), AllBytes(large, {}).size());
  EXPECT_TRUE(received == AllBytes(large, {}));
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
