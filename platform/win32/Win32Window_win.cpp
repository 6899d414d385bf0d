// The owner window of message boxes, the program's title, and UTF-8/UTF-16 conversion.
#include "platform/win32/Win32Window.h"

namespace kerfline::win32 {

namespace {
HWND ownerWindow = nullptr;
}  // namespace

HWND OwnerWindow() { return ownerWindow; }
void SetOwnerWindow(HWND window) { ownerWindow = window; }

const std::wstring& ProgramTitle() {
  static const std::wstring title = L"Kerfline";
  return title;
}

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                      length, nullptr, nullptr);
  return narrow;
}

}  // namespace kerfline::win32
