// What the lines through standalone Asio share on every system: TCP, and a serial line opened and set.
#include <string>

#include <asio.hpp>

#include "sender/AsioPort.h"

namespace kerfline::sender {

// The caller owns the context, which must outlive the returned line. A failed step throws from
// PortFailure, and the half-opened port is closed as the unique_ptr unwinds.
std::unique_ptr<asio::serial_port> OpenSerialLine(asio::io_context& io, const std::string& name,
                                                  const std::string& device,
                                                  const PortOptions& options,
                                                  const SerialCalls& calls) {
  auto line = std::make_unique<asio::serial_port>(io);
  std::error_code error;
  line->open(device, error);
  if (error) PortFailure(name, calls.open, error);
  using Base = asio::serial_port_base;
  const Base::flow_control::type flow =
      options.flow == Flow::kXonXoff  ? Base::flow_control::software
      : options.flow == Flow::kRtsCts ? Base::flow_control::hardware
                                      : Base::flow_control::none;
  // Set on its own so that a speed the device refuses is named as such, not under the general
  // settings call.
  if (line->set_option(Base::baud_rate(options.baud), error)) PortFailure(name, "baud rate", error);
  // The chain stops at the first refused setting, so error still holds that setting's reason.
  if (line->set_option(Base::character_size(8), error) ||
      line->set_option(Base::parity(Base::parity::none), error) ||
      line->set_option(Base::stop_bits(Base::stop_bits::one), error) ||
      line->set_option(Base::flow_control(flow), error)) {
    PortFailure(name, calls.set, error);
  }
  return line;
}

// Resolve, connect, timeout and cancel all run as handlers of one io->run() on this thread. They
// only record what happened, and the outcome is judged after run returns.
std::unique_ptr<Transport> OpenTcp(const PortSpec& port, const PortOptions& options,
                                   CancelToken* cancel) {
  // Declared before the socket, resolver and timer, so it is destroyed after them.
  auto io = std::make_unique<asio::io_context>();
  auto socket = std::make_unique<asio::ip::tcp::socket>(*io);
  const std::string name = port.Text();
  asio::ip::tcp::resolver resolver(*io);
  asio::steady_timer timer(*io);
  std::error_code failure;
  bool timedOut = false;
  bool cancelled = false;
  const auto giveUp = [&] {
    resolver.cancel();
    std::error_code ignored;
    socket->cancel(ignored);
    socket->close(ignored);
    timer.cancel();
  };
  timer.expires_after(options.connectTimeout);
  timer.async_wait([&](std::error_code error) {
    // A cancelled wait also lands here, with an error; only a real expiry counts as a timeout.
    if (error) return;
    timedOut = true;
    giveUp();
  });
  if (cancel) {
    cancel->SetWake([&] {
      // Posted so that the flag and the socket are touched by the loop's handlers, whatever thread
      // wakes the token.
      asio::post(*io, [&] {
        cancelled = true;
        giveUp();
      });
    });
  }
  resolver.async_resolve(
      port.target, std::to_string(port.tcpPort),
      [&](std::error_code error, const asio::ip::tcp::resolver::results_type& found) {
        if (error) {
          failure = error;
          // A timer left pending would keep run going until the connect time is up, and report a
          // timeout in place of this error.
          timer.cancel();
          return;
        }
        // Tries the found addresses in turn until one connects.
        asio::async_connect(*socket, found, [&](std::error_code connectError, const auto&) {
          failure = connectError;
          timer.cancel();
        });
      });
  io->run();
  if (cancel) cancel->ClearWake();
  // Cancel and timeout come before failure, because giving up makes the pending operation end with
  // an abort error that would hide the real cause.
  if (cancelled) throw CancelledBeforeSending();
  if (timedOut) {
    PortFailure(name, "connect", std::make_error_code(std::errc::timed_out));
  }
  if (failure) PortFailure(name, "connect", failure);
  // A small send buffer keeps what a cancel cannot call back small.
  std::error_code ignored;
  socket->set_option(asio::socket_base::send_buffer_size(16384), ignored);
  socket->set_option(asio::ip::tcp::no_delay(true), ignored);
  LineEnd<asio::ip::tcp::socket> end;
  end.confirm = options.tcpEndOnAcknowledge ? LineEnd<asio::ip::tcp::socket>::Confirm::kQueue
                                            : LineEnd<asio::ip::tcp::socket>::Confirm::kPeerClose;
  // Where the system counts what the cutter has not acknowledged, the close is only believed once
  // that count is 0, and a cutter still taking the job's end is given more time. A cutter that
  // keeps the line open can only be trusted with such a count.
  std::error_code uncounted;
  // Nothing has been sent yet, so this call only probes whether the system can count.
  TcpUnacknowledged(*socket, 0, uncounted);
  if (!uncounted) {
    end.pending = TcpUnacknowledged;
    // Without a count, kPeerClose goes on with pending empty, while kQueue has nothing to poll and
    // is refused here.
    end.pendingCall = kTcpUnacknowledgedCall;
  } else if (options.tcpEndOnAcknowledge) {
    PortFailure(name,
                std::string("the cutter's acknowledgements cannot be counted on this system (") +
                    kTcpUnacknowledgedCall + " failed, error " + std::to_string(uncounted.value()) +
                    ")",
                uncounted);
  }
  io->restart();
  // The context moves by pointer and stays at its address, so the local timer and resolver can
  // still be destroyed after this.
  return std::make_unique<AsioPort<asio::ip::tcp::socket>>(std::move(io), std::move(socket), name,
                                                           options.stallTimeout, std::move(end));
}

std::unique_ptr<Transport> OpenPort(const PortSpec& port, const PortOptions& options,
                                    CancelToken* cancel) {
  // Serial and file ports get no token, so for them this is the only cancel check while opening.
  if (cancel && cancel->Cancelled()) throw CancelledBeforeSending();
  switch (port.kind) {
    case PortSpec::Kind::kSerial: return OpenSerial(port, options);
    case PortSpec::Kind::kTcp: return OpenTcp(port, options, cancel);
    case PortSpec::Kind::kFile: return OpenFileTarget(port, options);
  }
  return nullptr;
}

}  // namespace kerfline::sender
