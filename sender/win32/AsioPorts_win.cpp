// Serial COM ports and devices on Windows through standalone Asio's overlapped handles: the DCB, the output queue, file ports that are devices, TCP's unacknowledged bytes.
// SIO_TCP_INFO and TCP_INFO_v0 are declared for Windows 10 1703 and later; the program still
// runs on Windows 7, where the call fails and is reported.
#define NTDDI_VERSION 0x0A000003

#include <asio.hpp>
// After Winsock's own headers, which Asio brings.
#include <mstcpip.h>

#include "platform/win32/Win32Failure.h"
#include "platform/win32/Win32Window.h"
#include "sender/AsioPort.h"

namespace kerfline::sender {

// "COM12" and "\\.\COM12" both name the port; Asio opens a bare name as \\.\NAME.
std::unique_ptr<Transport> OpenSerial(const PortSpec& port, const PortOptions& options) {
  auto io = std::make_unique<asio::io_context>();
  const std::string name = port.Text();
  auto line = OpenSerialLine(*io, name, port.target, options, {"CreateFile", "SetCommState"});
  const HANDLE handle = line->native_handle();
  if (options.flow == Flow::kXonXoff) {
    // The cutter's XOFF stops us; we never send one ourselves.
    DCB state{};
    state.DCBlength = sizeof state;
    if (::GetCommState(handle, &state)) {
      state.fInX = FALSE;
      state.fOutX = TRUE;
      ::SetCommState(handle, &state);
    }
  }
  // What the cutter sent before the job is not an answer to it.
  ::PurgeComm(handle, PURGE_RXCLEAR);
  LineEnd<asio::serial_port> end;
  end.confirm = LineEnd<asio::serial_port>::Confirm::kQueue;
  // Bytes still queued for the line must leave before a part counts as sent.
  end.pending = [](asio::serial_port& opened, uint64_t, std::error_code& error) -> uint64_t {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(opened.native_handle(), &errors, &status)) {
      error = win32::LastWin32Error("ClearCommError").Cause();
      return 0;
    }
    return status.cbOutQue;
  };
  end.pendingCall = "ClearCommError";
  // A line closed while held: what is queued never goes.
  end.drop = [](asio::serial_port& opened) {
    ::PurgeComm(opened.native_handle(), PURGE_TXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  };
  end.discardInput = [](asio::serial_port& opened) {
    ::PurgeComm(opened.native_handle(), PURGE_RXCLEAR);
  };
  return std::make_unique<AsioPort<asio::serial_port>>(std::move(io), std::move(line), name,
                                                       options.stallTimeout, std::move(end));
}

// SIO_TCP_INFO (Windows 10 1703 and later) counts the bytes sent and those in flight, not those
// still waiting to be sent: what is not known sent is counted as not acknowledged. Retransmitted
// bytes are taken off what was sent, so that a count that holds them can never make too much
// look acknowledged (one that does not only makes us wait longer).
const char* const kTcpUnacknowledgedCall = "SIO_TCP_INFO";

uint64_t TcpUnacknowledged(asio::ip::tcp::socket& socket, uint64_t handedOver,
                           std::error_code& error) {
  DWORD version = 0;
  TCP_INFO_v0 info{};
  DWORD size = 0;
  if (::WSAIoctl(socket.native_handle(), SIO_TCP_INFO, &version, sizeof version, &info, sizeof info,
                 &size, nullptr, nullptr) != 0) {
    error = std::error_code(::WSAGetLastError(), asio::system_category());
    return 0;
  }
  if (size < sizeof info) {
    error = std::make_error_code(std::errc::not_supported);
    return 0;
  }
  const uint64_t sent = info.BytesOut > info.BytesRetrans ? info.BytesOut - info.BytesRetrans : 0;
  const uint64_t unsent = handedOver > sent ? handedOver - sent : 0;
  return unsent + info.BytesInFlight;
}

namespace {

// A device named as a file port (\\.\LPT1, \\.\COM3, a printer share): written as it takes
// data, like a line.
std::unique_ptr<Transport> OpenDevice(const PortSpec& port, const PortOptions& options) {
  const std::string name = port.Text();
  const HANDLE handle = ::CreateFileW(win32::Widen(port.target).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const std::error_code cause = win32::LastWin32Error("CreateFile").Cause();
    PortFailure(name, "CreateFile", cause);
  }
  auto io = std::make_unique<asio::io_context>();
  auto stream = std::make_unique<asio::windows::stream_handle>(*io);
  std::error_code error;
  stream->assign(handle, error);
  if (error) {
    ::CloseHandle(handle);
    PortFailure(name, "CreateIoCompletionPort", error);
  }
  return std::make_unique<AsioPort<asio::windows::stream_handle>>(std::move(io), std::move(stream),
                                                                  name, options.stallTimeout);
}

bool IsDevicePath(std::string_view path) {
  return path.starts_with("\\\\.\\") || path.starts_with("//./");
}

}  // namespace

std::unique_ptr<Transport> OpenFileTarget(const PortSpec& port, const PortOptions& options) {
  if (IsDevicePath(port.target)) return OpenDevice(port, options);
  const DWORD attributes = ::GetFileAttributesW(win32::Widen(port.target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    PortFailure(port.Text(), "open", std::make_error_code(std::errc::is_a_directory));
  }
  return OpenFilePort(port.target);
}

}  // namespace kerfline::sender
