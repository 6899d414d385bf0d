// Texts handed to Windows: UTF-8 from the string table, the system's code page from paths.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32Window.h"

namespace kerfline::win32 {
namespace {

TEST(Widen, StringTableTextsAreUtf8) {
  EXPECT_EQ(Widen("Cut/Polt \xE6\x96\x87\xE4\xBB\xB6"), L"Cut/Polt \u6587\u4EF6");
  EXPECT_EQ(Widen(""), L"");
}

TEST(Widen, PathsFromTheSystemAreReadInItsCodePage) {
  // A temp path of a user with a double-byte name, as GetTempPathA gives it, quoted in a message.
  const std::string text = "File not found: C:\\Users\\\xD5\xC5\\lesson4.exe";
  wchar_t expected[64];
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), expected, 64);
  ASSERT_GT(length, 0);
  EXPECT_EQ(Widen(text), std::wstring(expected, length));
  EXPECT_EQ(Widen(text).find(L'\uFFFD'), std::wstring::npos);
}

}  // namespace
}  // namespace kerfline::win32
