// One way of reporting a failed Win32 call: the call's name, the system's error number and the system's own words for it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <system_error>

#include "platform/Errors.h"

namespace kerfline::win32 {

// The system's text for a Win32 error number (FormatMessage), without its line end and its
// closing full stop; empty when the system has none.
std::string SystemErrorText(DWORD code);

// Win32 error numbers as std::error_code: message() is SystemErrorText, and the numbers that
// mean a missing file, a refused access and the like compare equal to std::errc's.
const std::error_category& Win32Category() noexcept;
inline std::error_code Win32ErrorCode(DWORD code) noexcept {
  return {static_cast<int>(code), Win32Category()};
}

// A Win32 call that failed, as the system reported it.
struct Win32Failure {
  std::string call;  // "CreateFileW"
  DWORD code = 0;    // GetLastError()
  std::string text;  // SystemErrorText(code)

  std::error_code Cause() const noexcept { return Win32ErrorCode(code); }
  // "CreateFileW failed (error 2: The system cannot find the file specified)"; without the
  // text when the system has none.
  std::string Message() const;
  // The same as a run-time error numbered by the system's error number, about path if given.
  RunTimeError AsRunTimeError(std::string path = {}) const;
};

Win32Failure Win32FailureOf(std::string_view call, DWORD code);
// Reads GetLastError() first: call it right after the failing call, before anything else.
Win32Failure LastWin32Error(std::string_view call);
// The same, thrown as a run-time error.
[[noreturn]] void ThrowLastWin32Error(std::string_view call);

}  // namespace kerfline::win32
