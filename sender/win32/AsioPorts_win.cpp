// Serial COM ports and devices on Windows through standalone Asio's overlapped handles: the DCB, the output queue, file ports that are devices.
#include <asio.hpp>

#include "platform/win32/Win32Window.h"
#include "sender/AsioPort.h"
#include "sender/win32/Win32Error.h"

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
  return std::make_unique<AsioPort<asio::serial_port>>(
      std::move(io), std::move(line), name, options.stallTimeout,
      [](asio::serial_port& opened, std::chrono::milliseconds wait, CancelToken* cancel) {
        // Bytes still queued for the line must leave before a part counts as sent; a line held
        // by XOFF must not hold the sender.
        const HANDLE queue = opened.native_handle();
        const bool drained = WaitQueueEmpty(wait, cancel, [queue]() -> std::optional<long> {
          DWORD errors = 0;
          COMSTAT status{};
          if (!::ClearCommError(queue, &errors, &status)) return std::nullopt;
          return static_cast<long>(status.cbOutQue);
        });
        // Whatever the cutter said meanwhile is not read.
        ::PurgeComm(queue, PURGE_RXCLEAR);
        return drained;
      },
      // A line closed while held: what is queued never goes.
      [](asio::serial_port& opened) {
        ::PurgeComm(opened.native_handle(), PURGE_TXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
      });
}

namespace {

// A device named as a file port (\\.\LPT1, \\.\COM3, a printer share): written as it takes
// data, like a line.
std::unique_ptr<Transport> OpenDevice(const PortSpec& port, const PortOptions& options) {
  const std::string name = port.Text();
  const HANDLE handle = ::CreateFileW(win32::Widen(port.target).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) PortFailure(name, "CreateFile", LastWin32Error());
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
