// A failed Win32 call worded once: FormatMessage's text, the error category and the message.
#include "platform/win32/Win32Failure.h"

#include <utility>

namespace kerfline::win32 {

namespace {

// Turns a Win32 error number into text, an error category and a run-time error. LastWin32Error
// passes the thread's error number to Win32FailureOf, which looks the system's text up and stores
// it beside the number. Message and AsRunTimeError word the failure from that stored copy, while
// an error code made by Cause has this category look the text up again.
class Win32ErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "win32"; }
  std::string message(int code) const override {
    std::string text = SystemErrorText(static_cast<DWORD>(code));
    // A number without a system text still gives a message, such as "error 12345".
    return text.empty() ? "error " + std::to_string(code) : text;
  }
  // Comparing an error code with a std::errc value comes through here, so numbers 2 and 3 both
  // match no_such_file_or_directory.
  std::error_condition default_error_condition(int code) const noexcept override {
    // The C runtime's own mapping covers the common numbers; the rest stay ours.
    switch (static_cast<DWORD>(code)) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME: return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION: return std::errc::permission_denied;
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS: return std::errc::file_exists;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY: return std::errc::not_enough_memory;
      case ERROR_DIRECTORY: return std::errc::not_a_directory;
      case ERROR_INVALID_PARAMETER: return std::errc::invalid_argument;
      case ERROR_DISK_FULL: return std::errc::no_space_on_device;
      // An unlisted number stays in this category and so equals no std::errc value.
      default: return {code, *this};
    }
  }
};

}  // namespace

std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer through the cast argument,
  // and LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 alone, since no
  // arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring wide;
  if (length > 0 && buffer) wide.assign(buffer, length);
  if (buffer) LocalFree(buffer);
  // The system ends its texts with a full stop and a line end; a message quotes the text inside
  // its own sentence.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' ||
                           wide.back() == L'.')) {
    wide.pop_back();
  }
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // The first call only measures. The explicit length keeps a terminator out of the count.
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

const std::error_category& Win32Category() noexcept {
  // Categories compare by address, so every code must share this one instance.
  static const Win32ErrorCategory category;
  return category;
}

std::string Win32Failure::Message() const {
  std::string message = call + " failed (error " + std::to_string(code);
  if (!text.empty()) message += ": " + text;
  return message + ")";
}

RunTimeError Win32Failure::AsRunTimeError(std::string path) const {
  return RunTimeError(static_cast<int32_t>(code), Message(), std::move(path), Cause());
}

Win32Failure Win32FailureOf(std::string_view call, DWORD code) {
  return Win32Failure{std::string(call), code, SystemErrorText(code)};
}

Win32Failure LastWin32Error(std::string_view call) {
  // Building the strings and calling FormatMessageW could overwrite the thread's error number.
  const DWORD code = GetLastError();
  return Win32FailureOf(call, code);
}

void ThrowLastWin32Error(std::string_view call) { throw LastWin32Error(call).AsRunTimeError(); }

}  // namespace kerfline::win32
