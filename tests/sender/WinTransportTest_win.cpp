// The sender's Windows side under Wine: TCP to a loopback listener byte for byte and only once it closed its end, ports that cannot open, the work folder's lock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sender/SenderLock.h"
#include "tests/sender/SenderTestSupport.h"
#include "tests/support/LoopbackCutter.h"

namespace kerfline::sender {
namespace {

using testing::LoopbackCutter;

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
      "IN;PU-170,-80;PD-70,-80;PU10,0;PD410,0,410,2,409,4,408,6,406,8,404,9,402,10,400,10,400,410,"
      "398,410,396,409,394,408,392,406,391,404,390,402,390,400,-10,400,-10,398,-9,396,-8,394,-6,"
      "392,-4,391,-2,390,0,390,0,-10,2,-10,4,-9,6,-8,8,-6,9,-4,10,-2,10,0,30,0;PU0,0;SP0;";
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

// The job's end, asked directly: what Deliver said and what Finish threw.
struct JobEnd {
  bool delivered = false;
  std::string failure;
};

JobEnd EndJob(Transport& transport, std::string_view bytes) {
  JobEnd end;
  try {
    EXPECT_EQ(transport.Write(bytes, nullptr), bytes.size());
    end.delivered = transport.Deliver(nullptr);
    transport.Finish(nullptr);
  } catch (const RunTimeError& failure) {
    end.failure = failure.Description();
  }
  return end;
}

TEST(SenderWindows, ATcpJobCountsAsSentOnlyOnceTheCutterClosedItsEnd) {
  // Small enough to sit whole in the two sides' buffers: taken by the socket is not at the cutter.
  const std::string job = LargeDrawing(1000);
  using Behaviour = LoopbackCutter::Behaviour;
  struct Case {
    const char* name;
    Behaviour cutter;
    const char* failure;  // in what Finish throws; empty: none
  };
  const Case cases[] = {
      {"reads it and closes after us", Behaviour::kRecord, ""},
      {"takes the connection and reads nothing", Behaviour::kNeverRead,
       "did not close its end of the line within 300 ms after the job's end; nothing of the job "
       "counts as sent"},
      {"reads it and keeps the line open", Behaviour::kKeepOpen,
       "did not close its end of the line within 300 ms"},
  };
  for (const Case& c : cases) {
    LoopbackCutter cutter(c.cutter);
    PortOptions line;
    line.stallTimeout = std::chrono::milliseconds(300);
    auto transport = OpenPort(*ParsePort(cutter.Port()), line);
    const JobEnd end = EndJob(*transport, job);
    EXPECT_FALSE(end.delivered) << c.name << ": only the close can tell";
    if (*c.failure == 0) {
      EXPECT_EQ(end.failure, "") << c.name;
      EXPECT_EQ(cutter.Received(), job) << c.name;
    } else {
      EXPECT_NE(end.failure.find(c.failure), std::string::npos) << c.name << ": " << end.failure;
    }
  }
}

TEST(SenderWindows, AcknowledgeModeCountsOnTheSystemOrIsRefused) {
  // Where Winsock cannot count what the cutter acknowledged (SIO_TCP_INFO: Windows 10 1703 and
  // later), the mode is refused at the start rather than every byte taken as acknowledged.
  LoopbackCutter cutter(LoopbackCutter::Behaviour::kKeepOpen);
  PortOptions line;
  line.stallTimeout = std::chrono::milliseconds(20000);
  line.tcpEndOnAcknowledge = true;
  std::unique_ptr<Transport> transport;
  try {
    transport = OpenPort(*ParsePort(cutter.Port()), line);
  } catch (const SenderError& failure) {
    EXPECT_EQ(failure.Message(), kUnknownPort);
    EXPECT_NE(failure.Description().find("acknowledgements cannot be counted on this system "
                                         "(SIO_TCP_INFO failed, error "),
              std::string::npos)
        << failure.Description();
    GTEST_SKIP() << "this system cannot count acknowledgements: " << failure.Description();
  }
  const std::string job = LargeDrawing(1000);
  const auto start = std::chrono::steady_clock::now();
  const JobEnd end = EndJob(*transport, job);
  EXPECT_TRUE(end.delivered);
  EXPECT_EQ(end.failure, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
      << "waited for the cutter's close";
  EXPECT_EQ(cutter.Received(), job);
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
