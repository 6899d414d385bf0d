// The reason for the Win32 call that just failed, worded by the system (Asio's category asks FormatMessage).
#pragma once

#include <windows.h>

#include <system_error>
#include <asio/error_code.hpp>

namespace kerfline::sender {

// Read right after the failing call, before anything can change GetLastError.
inline std::error_code LastWin32Error() {
  return std::error_code(static_cast<int>(::GetLastError()), asio::system_category());
}

}  // namespace kerfline::sender
