// The sender's lines against the fake cutter: TCP, a pty with each flow control it carries, a device, stalls, drops and cancel.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "tests/sender/SenderTestSupport.h"
#include "tests/support/FakeCutter.h"

namespace kerfline::sender {
namespace {

using testing::FakeCutter;
using namespace std::chrono_literals;

// Generous: a machine under load never gets near them when things work.
constexpr auto kWorkingStall = 20s;
// Kept short so that the cases meant to stall end soon. The error texts the tests look for spell
// this value out as "300 ms", so the two have to change together.
constexpr auto kTestStall = 300ms;
// Upper limit on the wait for the cutter's side to see the line end. The tests wait before they
// read Received, as bytes may still be on the way when the sender is done.
constexpr auto kWaitClosed = 20s;

// LargeDrawing ends at the first pair that reaches `bytes` and then adds "SP0;", so the drawing is
// a little longer than asked. Tests compare what arrives with AllBytes of the job, not with this
// text, since the job's writer stands between the two.
Job LargeJob(size_t bytes) {
  Job job;
  JobPart part;
  ReadDrawing(LargeDrawing(bytes), part.lines, part.drawing);
  job.parts.push_back(std::move(part));
  return job;
}

// `report` is set only when SendJob returned, a cancelled job included. After a RunTimeError it
// stays empty and `failure` holds the description, which is why tests assert `report` before they
// look into it.
struct Outcome {
  std::optional<SendReport> report;
  std::string failure;
};

// Opens the port, sends the job with default SendOptions and lets go of the line before returning:
// the transport lives inside the try block, so a caller can go straight on to wait for the cutter
// to see the close. `port` has to be a name ParsePort accepts. Only a RunTimeError becomes an
// outcome; another exception reaches the test.
Outcome SendTo(const std::string& port, const Job& job, PortOptions line,
               const std::function<void(uint64_t, CancelToken&)>& onProgress = {}) {
  Outcome outcome;
  try {
    auto transport = OpenPort(*ParsePort(port), line);
    CancelToken cancel;
    SendEvents events;
    // The token is handed to the callback so that a test can cancel from inside the send, at a
    // byte count it picks, without a second thread or a timer.
    if (onProgress) events.progress = [&](uint64_t sent, uint64_t) { onProgress(sent, cancel); };
    outcome.report = SendJob(SystemPlatform(), job, {}, *transport, cancel, events, false);
  } catch (const RunTimeError& failure) {
    outcome.failure = failure.Description();
  }
  return outcome;
}

TEST(SenderLines, EveryPortKindDeliversTheJobByteForByte) {
  const Job job = LargeJob(200000);
  // Written with the same default options as SendTo uses, so a difference in the bytes comes from
  // the line and not from the settings.
  const std::string expected = AllBytes(job, {});
  struct Case {
    const char* name;
    FakeCutter::Line line;
    Flow flow;
    bool asDevice;
  };
  const Case cases[] = {
      {"tcp", FakeCutter::Line::kTcp, Flow::kNone, false},
      {"pty, no flow control", FakeCutter::Line::kPty, Flow::kNone, false},
      {"pty, XON/XOFF", FakeCutter::Line::kPty, Flow::kXonXoff, false},
      // A pty carries no modem lines: RTS/CTS is accepted and never holds the data.
      {"pty, RTS/CTS set", FakeCutter::Line::kPty, Flow::kRtsCts, false},
      {"pty named as a file port: a device", FakeCutter::Line::kPty, Flow::kNone, true},
  };
  for (const Case& c : cases) {
    FakeCutter cutter(c.line);
    std::string port = cutter.Port();
    // Swaps only what stands before the first colon: a name such as serial:/dev/pts/3 becomes
    // file:/dev/pts/3. The same pty is then opened by way of the file port.
    if (c.asDevice) port = "file:" + port.substr(port.find(':') + 1);
    PortOptions line;
    line.flow = c.flow;
    line.baud = 115200;
    line.stallTimeout = kWorkingStall;
    const Outcome outcome = SendTo(port, job, line);
    ASSERT_TRUE(outcome.report) << c.name << ": " << outcome.failure;
    EXPECT_EQ(outcome.report->outcome, SendOutcome::kSent) << c.name;
    ASSERT_TRUE(cutter.WaitClosed(kWaitClosed)) << c.name;
    const std::string received = cutter.Received();
    // The sizes are compared on their own to give a readable number on failure; the contents go
    // through EXPECT_TRUE, which doesn't print two strings of some 200000 bytes.
    EXPECT_EQ(received.size(), expected.size()) << c.name;
    EXPECT_TRUE(received == expected) << c.name;
  }
}

TEST(SenderLines, XoffPausesTheSenderWithinWhatWasOnTheWay) {
  // XOFF after the first kilobyte, XON a while later. Had the sender gone on, the megabyte
  // would have passed meanwhile; honouring it, only what the pty already held arrives.
  const Job job = LargeJob(1000000);
  // The arguments are the kind, the bytes received before it sets in, and how long it holds. The
  // 500 ms pause is far below the 20 s stall time, so the sender has to wait it out and not report
  // a stall.
  FakeCutter cutter(FakeCutter::Line::kPty, {FakeCutter::Behaviour::Kind::kXoff, 1000, 500ms});
  PortOptions line;
  line.flow = Flow::kXonXoff;
  line.stallTimeout = kWorkingStall;
  const Outcome outcome = SendTo(cutter.Port(), job, line);
  ASSERT_TRUE(outcome.report) << outcome.failure;
  ASSERT_TRUE(cutter.WaitClosed(kWaitClosed));
  EXPECT_TRUE(cutter.XoffSent());
  // A fifth of the megabyte drawing: room for what was already under way, yet far less than a
  // sender that ignored XOFF would push through.
  EXPECT_LT(cutter.ReceivedDuringXoff(), 200000u);
  EXPECT_TRUE(cutter.Received() == AllBytes(job, {}));
}

TEST(SenderLines, ACutterTakingNothingEndsTheJobWithAClearError) {
  // The job has to be larger than the buffers between the two ends. A small one would be taken
  // whole, and the stall would not show up while writing.
  const Job job = LargeJob(2000000);
  struct Case {
    const char* name;
    FakeCutter::Line line;
    FakeCutter::Behaviour behaviour;
    Flow flow;
  };
  const Case cases[] = {
      {"XOFF held",
       FakeCutter::Line::kPty,
       {FakeCutter::Behaviour::Kind::kXoff, 1000, -1ms},
       Flow::kXonXoff},
      {"pty not read",
       FakeCutter::Line::kPty,
       {FakeCutter::Behaviour::Kind::kStall, 1000, -1ms},
       Flow::kNone},
      {"socket full",
       FakeCutter::Line::kTcp,
       {FakeCutter::Behaviour::Kind::kStall, 1000, -1ms},
       Flow::kNone},
  };
  for (const Case& c : cases) {
    FakeCutter cutter(c.line, c.behaviour);
    PortOptions line;
    line.flow = c.flow;
    line.stallTimeout = kTestStall;
    const Outcome outcome = SendTo(cutter.Port(), job, line);
    EXPECT_FALSE(outcome.report) << c.name;
    // This wording belongs to a line that stops taking bytes; a cutter that takes them but never
    // closes gives another text, "did not close its end of the line".
    EXPECT_NE(outcome.failure.find("took no data for 300 ms"), std::string::npos)
        << c.name << ": " << outcome.failure;
  }
}

TEST(SenderLines, ACutterThatDropsTheLineIsAFailure) {
  const Job job = LargeJob(2000000);
  FakeCutter cutter(FakeCutter::Line::kTcp, {FakeCutter::Behaviour::Kind::kDrop, 1000, -1ms});
  PortOptions line;
  // The long stall time keeps the two failures apart: the job must end because the line dropped,
  // not because a timeout ran out first.
  line.stallTimeout = kWorkingStall;
  const Outcome outcome = SendTo(cutter.Port(), job, line);
  EXPECT_FALSE(outcome.report);
  EXPECT_NE(outcome.failure.find("write"), std::string::npos) << outcome.failure;
}

TEST(SenderLines, CancelMidJobStopsAtOnceWithThePenUp) {
  const Job job = LargeJob(1000000);
  const std::string all = AllBytes(job, {});
  for (FakeCutter::Line kind : {FakeCutter::Line::kTcp, FakeCutter::Line::kPty}) {
    FakeCutter cutter(kind);
    PortOptions line;
    line.stallTimeout = kWorkingStall;
    const Outcome outcome =
        SendTo(cutter.Port(), job, line, [](uint64_t sent, CancelToken& cancel) {
          // Progress goes on being reported past 20000, hence >= and not ==: the count moves in
          // pieces and may step over the exact number.
          if (sent >= 20000) cancel.Cancel();
        });
    ASSERT_TRUE(outcome.report) << outcome.failure;
    EXPECT_EQ(outcome.report->outcome, SendOutcome::kCancelled);
    ASSERT_TRUE(cutter.WaitClosed(kWaitClosed));
    const std::string received = cutter.Received();
    // The job can be cut in the middle of a command. The leading semicolon ends whatever was
    // begun, so that PU is read as a command of its own.
    ASSERT_TRUE(received.ends_with(";PU;"));
    const std::string sent = received.substr(0, received.size() - 4);
    // With the four bytes of ";PU;" taken off, the rest must be an unbroken beginning of the job:
    // nothing skipped, repeated or reordered before the cancel.
    EXPECT_EQ(sent, all.substr(0, sent.size()));
    // If the count before was 19999, one more piece brings it to 19999 + kPieceBytes, where the
    // callback cancels. The 16 is a little slack on top.
    EXPECT_LT(sent.size(), 20000u + kPieceBytes + 16) << "nothing after the cancel but the pen-up";
  }
}

// What a line says about the bytes it took, asked directly: Deliver after the job, then Finish.
struct JobEnd {
  // Stays false as well when Write or Deliver throws, since the assignment is then never reached.
  bool delivered = false;
  std::string failure;  // what Finish threw
};

// Runs the end of a job step by step, without SendJob, so that Deliver's answer is kept even when
// Finish throws afterwards. The null tokens mean that nothing can cancel these calls. The
// transport stays open on return, as the caller owns it.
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

TEST(SenderLines, ATcpJobCountsAsSentOnlyOnceTheCutterHasIt) {
  // Small enough to sit whole in the two kernels' buffers, which on the loopback even
  // acknowledge it: taken by the socket is not at the cutter.
  const std::string job = LargeDrawing(1000);
  using Kind = FakeCutter::Behaviour::Kind;
  struct Case {
    const char* name;
    Kind cutter;
    bool endOnAcknowledge;
    bool delivered;       // what Deliver says
    const char* failure;  // in what Finish throws; empty: none
  };
  // In the default mode Deliver says false even for a cutter that reads everything, because only
  // its close can confirm the job, and Finish waits for that. With endOnAcknowledge the
  // acknowledgement is enough: Deliver says true, and a line kept open is no failure.
  const Case cases[] = {
      {"reads it and closes after us", Kind::kRecord, false, false, ""},
      {"takes the connection and reads nothing", Kind::kNeverRead, false, false,
       "did not close its end of the line within 300 ms after the job's end; nothing of the job "
       "counts as sent"},
      {"reads it and keeps the line open", Kind::kKeepOpen, false, false,
       "did not close its end of the line within 300 ms"},
      {"acknowledged, line kept open", Kind::kKeepOpen, true, true, ""},
      {"acknowledged, closed after us", Kind::kRecord, true, true, ""},
  };
  for (const Case& c : cases) {
    FakeCutter cutter(FakeCutter::Line::kTcp, {c.cutter, 0, -1ms});
    PortOptions line;
    line.stallTimeout = kTestStall;
    line.tcpEndOnAcknowledge = c.endOnAcknowledge;
    auto transport = OpenPort(*ParsePort(cutter.Port()), line);
    const JobEnd end = EndJob(*transport, job);
    EXPECT_EQ(end.delivered, c.delivered) << c.name;
    if (*c.failure == 0) {
      EXPECT_EQ(end.failure, "") << c.name;
      ASSERT_TRUE(cutter.WaitClosed(kWaitClosed)) << c.name;
      EXPECT_EQ(cutter.Received(), job) << c.name;
    } else {
      EXPECT_NE(end.failure.find(c.failure), std::string::npos) << c.name << ": " << end.failure;
      // The job was taken whole, so the failure must be about the missing close and not about a
      // stalled write.
      EXPECT_EQ(end.failure.find("took no data"), std::string::npos) << c.name;
    }
  }
}

TEST(SenderLines, AcknowledgeModeWaitsForEveryByteAndForNothingElse) {
  // More than the cutter's receive buffer holds, less than what our socket takes: every write
  // goes, and what the cutter's side has not acknowledged is not delivered.
  const std::string job = LargeDrawing(16000);
  FakeCutter silent(FakeCutter::Line::kTcp, {FakeCutter::Behaviour::Kind::kNeverRead, 0, -1ms});
  PortOptions line;
  line.stallTimeout = kTestStall;
  line.tcpEndOnAcknowledge = true;
  auto unread = OpenPort(*ParsePort(silent.Port()), line);
  // The whole job has to go in this one call; otherwise the stall would strike here and Deliver
  // would not be tested.
  ASSERT_EQ(unread->Write(job, nullptr), job.size());
  try {
    unread->Deliver(nullptr);
    // Reached whenever Deliver returns, be it true or false: here it has to throw.
    ADD_FAILURE() << "delivered to a cutter that read nothing";
  } catch (const RunTimeError& failure) {
    EXPECT_NE(failure.Description().find("took no data for 300 ms"), std::string::npos)
        << failure.Description();
  }

  // Cancel ends the wait at once, long before the stall time.
  FakeCutter stillSilent(FakeCutter::Line::kTcp,
                         {FakeCutter::Behaviour::Kind::kNeverRead, 0, -1ms});
  // Raised from 300 ms to 20 s, so that a Deliver that ends within 3 s can only have been ended by
  // the cancel at 200 ms. The acknowledge mode set above stays on.
  line.stallTimeout = kWorkingStall;
  auto transport = OpenPort(*ParsePort(stillSilent.Port()), line);
  ASSERT_EQ(transport->Write(job, nullptr), job.size());
  CancelToken cancel;
  // Deliver blocks this thread, so the cancel must come from another one. It is joined before the
  // token it refers to goes out of scope.
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);
    cancel.Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  // A cancelled wait is an answer, not an error: Deliver returns false where the stall above
  // threw.
  EXPECT_FALSE(transport->Deliver(&cancel));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "waited for the stall time";
  canceller.join();
  EXPECT_FALSE(transport->Abandon(kCancelGrace));
}

TEST(SenderLines, AbandonedTcpLinesCountOnlyWhatTheCutterConfirmed) {
  const std::string job = LargeDrawing(1000);
  using Kind = FakeCutter::Behaviour::Kind;
  struct Case {
    Kind cutter;
    bool endOnAcknowledge;
    bool delivered;
  };
  // The same rule as for a job that ends normally: a close confirms it in the default mode, an
  // acknowledgement in the other. KeepOpen therefore appears twice with opposite results.
  const Case cases[] = {
      {Kind::kRecord, false, true},
      {Kind::kNeverRead, false, false},
      {Kind::kKeepOpen, false, false},
      {Kind::kKeepOpen, true, true},
  };
  for (const Case& c : cases) {
    FakeCutter cutter(FakeCutter::Line::kTcp, {c.cutter, 0, -1ms});
    PortOptions line;
    line.stallTimeout = kWorkingStall;
    line.tcpEndOnAcknowledge = c.endOnAcknowledge;
    auto transport = OpenPort(*ParsePort(cutter.Port()), line);
    ASSERT_EQ(transport->Write(job, nullptr), job.size());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(transport->Abandon(kCancelGrace), c.delivered)
        << static_cast<int>(c.cutter) << " " << c.endOnAcknowledge;
    // Abandon has its own grace to wait in; the 20 s stall time set above must not be added to it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kCancelGrace + 3s);
  }
}

TEST(SenderLines, CancelWhileXoffHoldsTheLineIsAtOnceAndThePenUpGoesIfItCan) {
  const Job job = LargeJob(1000000);
  const std::string bytes = AllBytes(job, {});
  struct Case {
    const char* name;
    std::chrono::milliseconds hold;  // XOFF to XON; negative: never
    // What WriteLast returns: 4 when all of ";PU;" went out, 0 when the line was still held as the
    // grace ran out.
    size_t penUpTaken;
  };
  // The cancel comes about 200 ms after XOFF, so with XON at 600 ms the line opens again some 400
  // ms into the wait for the pen-up. That has to stay within kCancelGrace for the second case to
  // hold.
  const Case cases[] = {
      {"XOFF held for good", -1ms, 0},
      {"XON within the grace", 600ms, 4},
  };
  for (const Case& c : cases) {
    FakeCutter cutter(FakeCutter::Line::kPty, {FakeCutter::Behaviour::Kind::kXoff, 1000, c.hold});
    PortOptions line;
    line.flow = Flow::kXonXoff;
    line.stallTimeout = kWorkingStall;
    auto transport = OpenPort(*ParsePort(cutter.Port()), line);
    CancelToken cancel;
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
      while (!cutter.XoffSent()) std::this_thread::sleep_for(5ms);
      // Gives the write time to fill what the pty still takes and to block, so that the cancel
      // meets a waiting write and not a running one.
      std::this_thread::sleep_for(200ms);
      // Noted before the cancel so that the time measured covers the whole reaction. The main
      // thread reads it only after the join, so the two threads don't race for it.
      cancelledAt = std::chrono::steady_clock::now();
      cancel.Cancel();
    });
    const size_t taken = transport->Write(bytes, &cancel);
    // Taken before the join, so that the canceller's own ending is not counted as time spent in
    // the write.
    const auto writeEnded = std::chrono::steady_clock::now();
    canceller.join();
    EXPECT_LT(taken, bytes.size()) << c.name;
    EXPECT_LT(writeEnded - cancelledAt, 1s) << c.name << ": the write waited on";
    // WriteLast takes a grace and no token: the job is already cancelled, and a token would stop
    // the pen-up too.
    EXPECT_EQ(transport->WriteLast(";PU;", kCancelGrace), c.penUpTaken) << c.name;
    transport->Abandon(kCancelGrace);
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, kCancelGrace + 3s)
        << c.name << ": the cancel waited for the stall time";
    ASSERT_TRUE(cutter.WaitClosed(kWaitClosed)) << c.name;
    // The cutter has to agree with the count: a pen-up reported as taken arrives, and one reported
    // as not taken doesn't turn up later.
    EXPECT_EQ(cutter.Received().ends_with(";PU;"), c.penUpTaken == 4) << c.name;
  }
}

TEST(SenderLines, APortThatCannotOpenIsMessage103WithTheReason) {
  // A port nobody listens on: bound, then let go.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is left at zero, so the system picks a free one at bind; getsockname then writes it
  // back into `address`, in network byte order, hence ntohs below.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  const std::string refused = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  struct Case {
    std::string port;
    std::string reason;
  };
  const Case cases[] = {
      {"serial:/dev/kerfline-no-such-port", "No such file or directory"},
      {refused, "Connection refused"},
      {"file:/dev/kerfline-no-such-folder/", "Is a directory"},
  };
  TestFolder folder;
  for (const Case& c : cases) {
    std::string port = c.port;
    // The table's file path only marks the kind of port. The real target is the test's own folder,
    // known only at run time: it exists, so opening it as a file fails for being a directory.
    if (port.starts_with("file:")) port = "file:" + folder.Path();
    try {
      // The error has to come from opening itself. Nothing is written here, so a port that failed
      // only at its first write would count as opened.
      OpenPort(*ParsePort(port), {});
      ADD_FAILURE() << port << " opened";
    } catch (const SenderError& failure) {
      EXPECT_EQ(failure.Message(), kUnknownPort) << port;
      EXPECT_NE(failure.Description().find(c.reason), std::string::npos) << failure.Description();
    }
  }
}

TEST(SenderLines, AFilePortHoldsExactlyTheJob) {
  TestFolder folder;
  const Job job = LargeJob(3000);
  const Outcome outcome = SendTo("file:" + folder.File("out.plt"), job, {});
  ASSERT_TRUE(outcome.report) << outcome.failure;
  // No wait is needed as with a cutter: SendTo has let go of the file by the time it returns.
  EXPECT_EQ(TestFolder::Read(folder.File("out.plt")), AllBytes(job, {}));
}

}  // namespace
}  // namespace kerfline::sender
