// A failed Win32 call reported one way: the call, the system's number and its text, in the message, the cause and the run-time error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/Win32Failure.h"
#include "tests/support/TestFolder.h"

namespace kerfline::win32 {
namespace {

// Provokes real and made-up Win32 errors and checks that the failure object, its message, its
// error code and the run-time error made from it all agree. LastWin32Error and ThrowLastWin32Error
// read the thread's last error, so they must follow the failing call directly, while
// Win32FailureOf is given its number. The last test drives the same reporting through the
// platform's StartProcess.
TEST(Win32Failure, AFailingCallGivesTheCallTheNumberAndTheSystemsText) {
  TestFolder folder;
  struct Case {
    const char* call;
    std::function<bool()> fails;  // makes the call; true when it failed as it should
    DWORD code;
    std::errc condition;
  };
  // The folder "none" does not exist either, which is why the code is ERROR_PATH_NOT_FOUND and not
  // ERROR_FILE_NOT_FOUND.
  const std::wstring missing = std::filesystem::path(folder.File("none\\missing.plt")).wstring();
  const std::wstring existing = std::filesystem::path(folder.Path()).wstring();
  const Case cases[] = {
      {"CreateFileW",
       [&] {
         return CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr) ==
                INVALID_HANDLE_VALUE;
       },
       ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
      {"CreateDirectoryW", [&] { return !CreateDirectoryW(existing.c_str(), nullptr); },
       ERROR_ALREADY_EXISTS, std::errc::file_exists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Another Win32 call between this one and LastWin32Error could replace the last error.
    ASSERT_TRUE(c.fails());
    const Win32Failure failure = LastWin32Error(c.call);
    EXPECT_EQ(failure.call, c.call);
    EXPECT_EQ(failure.code, c.code);
    ASSERT_FALSE(failure.text.empty());
    EXPECT_EQ(failure.text, SystemErrorText(c.code));
    EXPECT_NE(failure.text.back(), '.') << "the system's full stop is the message's to place";
    EXPECT_NE(failure.text.back(), '\n');
    // The text goes inside the brackets, so a stop or line break left on its end would land before
    // the closing one.
    EXPECT_EQ(failure.Message(), std::string(c.call) + " failed (error " + std::to_string(c.code) +
                                     ": " + failure.text + ")");
    EXPECT_EQ(failure.Cause().value(), static_cast<int>(c.code));
    EXPECT_EQ(failure.Cause().message(), failure.text);
    // Comparing with std::errc goes through the category's mapping, so callers can test the reason
    // portably while value() keeps the Windows number.
    EXPECT_EQ(failure.Cause(), c.condition);

    const RunTimeError error = failure.AsRunTimeError("C:\\some\\file");
    EXPECT_EQ(error.Number(), static_cast<int32_t>(c.code));
    EXPECT_EQ(error.Description(), failure.Message());
    EXPECT_EQ(error.Path(), "C:\\some\\file");
    EXPECT_EQ(error.Cause(), failure.Cause());
  }
}

TEST(Win32Failure, ANumberTheSystemHasNoTextForIsGivenByNumberAlone) {
  constexpr DWORD kUnknown = 0x2000ABCD;  // the customer bit: never a system error
  const Win32Failure failure = Win32FailureOf("DoIt", kUnknown);
  // With no text the message drops the colon too, leaving only the number in the brackets.
  EXPECT_EQ(failure.text, "");
  EXPECT_EQ(failure.Message(), "DoIt failed (error " + std::to_string(kUnknown) + ")");
  EXPECT_EQ(failure.Cause().message(), "error " + std::to_string(kUnknown));
  // A number without a portable equivalent keeps its own category instead of being passed off as a
  // generic condition.
  EXPECT_EQ(failure.Cause().default_error_condition().category(), Win32Category());
}

TEST(Win32Failure, ThrownItIsARunTimeErrorOfTheLastError) {
  SetLastError(ERROR_ACCESS_DENIED);
  try {
    ThrowLastWin32Error("OpenThing");
    ADD_FAILURE() << "nothing thrown";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.Number(), static_cast<int32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(std::string(error.what()), "OpenThing failed (error 5: " + SystemErrorText(5) + ")");
    EXPECT_EQ(error.Cause(), std::errc::permission_denied);
  }
}

TEST(Win32Failure, APlatformStartThatFailsNamesTheCallTheFileAndTheReason) {
  TestFolder folder;
  // A missing program is the toolbar's "File not found"; one that is no program says why.
  const std::string missing = folder.File("lesson9.exe");
  try {
    SystemPlatform().StartProcess(missing);
    ADD_FAILURE() << "started";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.Description(), "File not found: " + missing);
    EXPECT_EQ(error.Cause(), std::errc::no_such_file_or_directory);
  }
  const std::string notAProgram = folder.File("lesson1.exe");
  // The file exists, so the start gets past the not-found case and the system refuses the
  // contents.
  TestFolder::Write(notAProgram, "not a program\r\n");
  try {
    SystemPlatform().StartProcess(notAProgram);
    ADD_FAILURE() << "started";
  } catch (const RunTimeError& error) {
    // The exact number is left to the system; the description and cause are checked against
    // whichever one was reported.
    const DWORD code = static_cast<DWORD>(error.Number());
    EXPECT_NE(code, 0u);
    EXPECT_EQ(error.Description(), "CreateProcessA " + notAProgram + " failed (error " +
                                       std::to_string(code) + ": " + SystemErrorText(code) + ")");
    EXPECT_EQ(error.Path(), notAProgram);
    EXPECT_EQ(error.Cause(), Win32ErrorCode(code));
  }
}

}  // namespace
}  // namespace kerfline::win32
