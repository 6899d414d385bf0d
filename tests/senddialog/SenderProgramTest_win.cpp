// Bladesend.exe and Kerfline-Multi.exe from program folders of their own: the window from Glossa.dll until "Cannel" or the close box, and a clear box when Glossa.dll cannot be used.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/WindowDriver_win.h"

namespace kerfline {
namespace {

using testing::FindMessageBoxOf;
using testing::FindWindowOf;
using testing::MessageBoxText;
using testing::Narrow;
using testing::OwnFolder;
using testing::RemoveFolder;
using testing::WaitFor;
using testing::WindowText;

// Each test runs once per program name given at the end. The fixture copies the program alone into
// a folder of its own and leaves Glossa.dll out, so that every test decides whether that file is
// there, absent or broken.
class SenderProgramTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  // The folder name carries this process's id, so test processes running side by side do not
  // collide. Within one process the name repeats, hence the removal first; that also lets a test
  // call SetUp again over a folder already in place.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"kerfline-sender-" + std::to_wstring(GetCurrentProcessId());
    RemoveFolder(folder_);
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((OwnFolder() + L"\\" + Program()).c_str(),
                          (folder_ + L"\\" + Program()).c_str(), FALSE));
    // The work folder, as `kerfline send` takes it: a job for either program.
    work_ = folder_ + L"\\work";
    ASSERT_TRUE(CreateDirectoryW(work_.c_str(), nullptr));
    WriteWorkFile(L"Config.ini", "[SYS]\r\nLANG=EN\r\n[PLT]\r\nNUM=1\r\n");
    WriteWorkFile(L"Bladesend1.tmp", "PU0,0;PD400,0,400,400,0,400,0,0;");
    WriteWorkFile(L"MS.plt", "DB0,0,400,400;\r\n");
    WriteWorkFile(L"f1.plt", "PU0,0;PD400,0,400,400,0,400,0,0;");
    // Set in the test's own environment, which Start hands on by passing no environment block; it
    // must therefore be set before Start.
    SetEnvironmentVariableW(L"KERFLINE_WORK_FOLDER", work_.c_str());
  }
  void WriteWorkFile(const wchar_t* name, const char* bytes) {
    HANDLE file = CreateFileW((work_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes, static_cast<DWORD>(strlen(bytes)), &written, nullptr);
    CloseHandle(file);
  }
  // A null hProcess means there is nothing to end or close. A test that closes the handles itself
  // must clear process_ afterwards, or they would be closed a second time here.
  void TearDown() override {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        // TerminateProcess returns before the process is gone, and Windows will not delete an .exe
        // that is still running, so the folder is removed only after this wait.
        WaitForSingleObject(process_.hProcess, 5000);
      }
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    SetEnvironmentVariableW(L"KERFLINE_WORK_FOLDER", nullptr);
    RemoveFolder(folder_);
  }

  std::wstring Program() const { return std::wstring(GetParam()) + L".exe"; }
  std::wstring Glossa() const { return folder_ + L"\\Glossa.dll"; }

  // Started as the toolbar starts it: its own name only, from another current folder.
  void Start() {
    const std::wstring path = folder_ + L"\\" + Program();
    // CreateProcessW may write into the command line, so it gets a buffer of its own; the quotes
    // keep a path with spaces in one piece.
    std::wstring commandLine = L"\"" + path + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    ASSERT_TRUE(CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, OwnFolder().c_str(), &startup, &process_));
  }

  // Finds the sender's main window as well as an error box; the tests tell them apart by title.
  HWND Window() {
    return WaitFor<HWND>([&] { return FindMessageBoxOf(process_.dwProcessId); });
  }

  // A program still running after 20 seconds gives STILL_ACTIVE (259), which matches none of the
  // expected codes 0, 1 and 2, so the test fails instead of hanging.
  DWORD ExitCode() {
    if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

  std::wstring folder_, work_;
  PROCESS_INFORMATION process_ = {};
};

TEST_P(SenderProgramTest, ShowsDialog102UntilCannelOrTheCloseBox) {
  ASSERT_TRUE(CopyFileW((OwnFolder() + L"\\Glossa.dll").c_str(), Glossa().c_str(), FALSE));
  for (bool byCannel : {true, false}) {
    SCOPED_TRACE(byCannel ? "Cannel" : "the close box");
    Start();
    HWND window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowText(window), L"Kerfline-CUT");
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(WindowText(GetDlgItem(window, IDCANCEL)), L"Cannel");
    // The job of KERFLINE_WORK_FOLDER opened: Send is live, and no box says otherwise.
    EXPECT_TRUE(WaitFor<bool>([&] { return IsWindowEnabled(GetDlgItem(window, 1011)) != FALSE; }));
    if (byCannel) {
      // The same message a real button click sends: the id in the low word, the notification in
      // the high word, the button's handle in lParam.
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
    } else {
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(ExitCode(), 0u);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = {};
  }
}

TEST_P(SenderProgramTest, AMissingOrBrokenGlossaIsABoxNamingTheFileAndTheReason) {
  struct Case {
    const char* what;
    const char* bytes;  // Glossa.dll's bytes, or none at all
    std::string reason;
  };
  // Reasons are compared only as far as they are predictable: error 2 is Windows' "file not
  // found", while the second case leaves the number open.
  const Case cases[] = {
      {"missing", nullptr, "GetFileAttributesW failed (error 2: "},
      {"not a library", "MZ but nothing more", "LoadLibraryExW failed (error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // CREATE_NEW below fails on an existing file, so whatever is there goes first; in the missing
    // case this delete is all the preparation.
    DeleteFileW(Glossa().c_str());
    if (c.bytes) {
      HANDLE file =
          CreateFileW(Glossa().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, c.bytes, static_cast<DWORD>(strlen(c.bytes)), &written, nullptr);
      CloseHandle(file);
    }
    Start();
    HWND box = Window();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), GetParam());
    const std::string text = Narrow(MessageBoxText(box));
    const std::string head =
        "The sender's resource library cannot be used:\r\n" + Narrow(Glossa()) + "\r\n\r\n";
    // rfind from position 0 can match only at the very start, so this is a "begins with" check and
    // the system's own wording may follow.
    EXPECT_EQ(text.rfind(head + c.reason, 0), 0u) << text;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(ExitCode(), 1u) << "the program ends, it does not crash";
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = {};
  }
}

TEST_P(SenderProgramTest, AFolderThatCannotBeSentFromIsItsBoxThenExitCode2) {
  struct Case {
    const char* what;
    std::vector<const wchar_t*> removed;  // from the work folder
    bool locked;                          // another sender holds the folder
    const wchar_t* text;                  // the box's text begins so
  };
  const Case cases[] = {
      {"no Config.ini (105)", {L"Config.ini"}, false, L"Lack \"Kerfline\""},
      {"no job (106)", {L"Bladesend1.tmp", L"MS.plt", L"f1.plt"}, false, L"Lack PLT file"},
      {"a second sender (104)", {}, true, L"Another \"Kerfline\" has been lunched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp once, and each round ends with its own TearDown, so
    // no round sees files another removed. Clearing process_ at the end keeps the framework's
    // final TearDown from touching closed handles.
    SetUp();  // a program folder and work folder afresh for each
    ASSERT_TRUE(CopyFileW((OwnFolder() + L"\\Glossa.dll").c_str(), Glossa().c_str(), FALSE));
    for (const wchar_t* name : c.removed) DeleteFileW((work_ + L"\\" + name).c_str());
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.locked) {
      // Share mode 0 makes any other open of the file fail while this handle lives, so it is held
      // until the program has ended.
      lock = CreateFileW((work_ + L"\\Bladesend.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    }
    Start();
    // A box with a text: dialog 102 has none of its own at 0xFFFF.
    HWND box = WaitFor<HWND>([&] {
      return FindWindowOf(process_.dwProcessId, L"#32770",
                          [](HWND window) { return !MessageBoxText(window).empty(); });
    });
    ASSERT_NE(box, nullptr);
    const std::wstring text = MessageBoxText(box);
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << Narrow(text);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(ExitCode(), 2u) << "the window closed on the folder's message";
    // Closed before TearDown, since the open file would keep the work folder from being deleted.
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    TearDown();
    process_ = {};
  }
}

INSTANTIATE_TEST_SUITE_P(Senders, SenderProgramTest,
                         ::testing::Values(L"Bladesend", L"Kerfline-Multi"), [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // hyphen is dropped. Only the first letter is looked at: another
                           // program would need its own branch, as names must be unique.
                           return std::string(info.param[0] == L'B' ? "Bladesend"
                                                                    : "KerflineMulti");
                         });

}  // namespace
}  // namespace kerfline
