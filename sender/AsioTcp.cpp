// TCP to the cutter through standalone Asio, alike on every system: resolve and connect within the connect time.
#include <asio.hpp>

#include "sender/AsioPort.h"

namespace kerfline::sender {

// Opens a TCP connection under one deadline shared by name lookup and connecting, then wraps the
// socket in an AsioPort that owns it and its io_context. The timer and the resolve-then-connect
// chain both run inside io->run(), and whichever ends first cancels the other. Failures are only
// recorded by the handlers and thrown through PortFailure after the run.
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
    // Cancelling the timer also calls this handler, with error set; a finished connect must not
    // count as a timeout.
    if (error) return;
    timedOut = true;
    resolver.cancel();
    std::error_code ignored;
    socket->cancel(ignored);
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
  // Running out of work leaves the context stopped, and a later run would return at once without
  // this.
  io->restart();
  return std::make_unique<AsioPort<asio::ip::tcp::socket>>(std::move(io), std::move(socket), name,
                                                           options.stallTimeout);
}

}  // namespace kerfline::sender
