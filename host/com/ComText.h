// Texts across the host's COM interfaces: BSTRs on the wire, the ANSI code page on both sides.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace kerfline::com {

// Texts cross in the ANSI code page, the one the program's file calls use for the same paths.
inline std::string AnsiFromBstr(BSTR text) {
  const int wideLength = static_cast<int>(SysStringLen(text));
  if (wideLength == 0) return {};
  const int length = WideCharToMultiByte(CP_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
  std::string narrow(length, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, wideLength, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// A new BSTR holding text, or nullptr when memory is short.
inline BSTR BstrFromAnsi(std::string_view text) noexcept {
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  BSTR wide = SysAllocStringLen(nullptr, length);
  if (wide) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide, length);
  }
  return wide;
}

}  // namespace kerfline::com
