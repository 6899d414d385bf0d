// send-window-driver: plays the user of Bladesend.exe or Kerfline-Multi.exe for the shell-driven tests: Send pressed, each strip's question answered Yes, the window closed once all is sent.
//
// usage: send-window-driver PROGRAM.exe
// The program runs with this environment (KERFLINE_WORK_FOLDER names its work folder). Prints
// how many questions it answered and the progress text it ended on; exits 0 when the window said
// "Sent ..." and the program then ended with 0, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "senddialog/SendDialogIds.h"
#include "tests/support/WindowDriver_win.h"

namespace kerfline::testing {
namespace {

int Drive(const std::wstring& program) {
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::printf("send-window-driver: cannot start %s (error %lu)\n", Narrow(program).c_str(),
                GetLastError());
    return 1;
  }
  const auto finish = [&](int code) {
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) {
      std::printf("send-window-driver: the program did not end\n");
      TerminateProcess(process.hProcess, 1);
      code = 1;
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    if (exitCode != 0) std::printf("send-window-driver: the program exited %lu\n", exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return exitCode == 0 ? code : 1;
  };

  HWND dialog = WaitFor<HWND>([&] { return FindWindowOf(process.dwProcessId, L"#32770"); });
  if (!dialog || WindowText(dialog) != L"Kerfline-CUT") {
    std::printf("send-window-driver: no send window%s\n",
                dialog ? (": a box says " + Narrow(MessageBoxText(dialog))).c_str() : "");
    if (dialog) PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return finish(1);
  }
  HWND send = GetDlgItem(dialog, senddialog::kSend);
  if (!WaitFor<bool>([&] { return IsWindowEnabled(send) != FALSE; })) {
    std::printf("send-window-driver: Send never became live\n");
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    return finish(1);
  }
  PostMessageW(send, BM_CLICK, 0, 0);
  HWND progress = GetDlgItem(dialog, senddialog::kProgressText);
  const auto sentAll = [&] { return WindowText(progress).rfind(L"Sent ", 0) == 0; };
  const int answered = AnswerYesUntil(dialog, L"Mark detection finished ?", sentAll).count;
  const bool sent = sentAll();
  std::printf("questions answered: %d\nprogress: %s\n", answered,
              Narrow(WindowText(progress)).c_str());
  if (!sent) {
    // Any other box over the window (a message 103 to 106, or a failure): its text, for the
    // report.
    if (HWND box = FindOwnedBox(dialog)) {
      std::printf("box: %s\n", Narrow(MessageBoxText(box)).c_str());
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
  }
  std::fflush(stdout);
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  return finish(sent ? 0 : 1);
}

}  // namespace
}  // namespace kerfline::testing

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: send-window-driver PROGRAM.exe\n");
    return 2;
  }
  std::wstring program(MAX_PATH, L'\0');
  program.resize(MultiByteToWideChar(CP_ACP, 0, argv[1], -1, program.data(), MAX_PATH));
  if (!program.empty()) program.pop_back();  // the terminator counted
  return kerfline::testing::Drive(program);
}
