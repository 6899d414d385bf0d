// The owner window of message boxes, the program's title, and text conversion to UTF-16.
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
  // Paths come from the A calls in the system's code page, and so do the texts that quote
  // them; a text that is not UTF-8 is one of those.
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  const int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (length == 0) {
    codePage = CP_ACP;
    flags = 0;
    length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  }
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

}  // namespace kerfline::win32
