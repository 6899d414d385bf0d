// The entry of Bladesend.exe and Kerfline-Multi.exe: Glossa.dll from the program's folder, the send window on the toolbar's work folder until it is closed.
#include <windows.h>

#include <exception>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/Win32Window.h"
#include "senddialog/win32/GlossaLibrary.h"
#include "senddialog/win32/SendWindow.h"
#include "shell/Names.h"
#include "shell/WorkFolder.h"

#ifndef KERFLINE_SENDER_NAME
#error "KERFLINE_SENDER_NAME names the program (the build sets it)"
#endif
#ifndef KERFLINE_SENDER_STRIPS
#error "KERFLINE_SENDER_STRIPS says whether the program sends the strips (the build sets it)"
#endif

namespace kerfline::senddialog {

namespace {

constexpr const wchar_t* kProgramName = KERFLINE_SENDER_NAME;
// Bladesend.exe sends the single job, Kerfline-Multi.exe the strips.
constexpr JobChoice kChoice =
    KERFLINE_SENDER_STRIPS ? JobChoice::kMultiSegment : JobChoice::kSingle;

// The toolbar starts the senders with no arguments: they find its work folder as it does, under
// the temp path. KERFLINE_WORK_FOLDER, as `kerfline send` takes it, names another one (tests).
std::string WorkFolder() {
  std::wstring named(MAX_PATH, L'\0');
  DWORD length = GetEnvironmentVariableW(L"KERFLINE_WORK_FOLDER", named.data(),
                                         static_cast<DWORD>(named.size()));
  if (length > named.size()) {
    named.resize(length);
    length = GetEnvironmentVariableW(L"KERFLINE_WORK_FOLDER", named.data(), length);
  }
  if (length > 0 && length < named.size()) {
    named.resize(length);
    return win32::Narrow(named);
  }
  return JoinPath(FindTempPath(SystemPlatform()), kWorkFolderName);
}

// The program's exit codes, for whoever starts it and waits (the toolbar does not).
constexpr int kClosed = 0;      // the user closed the window
constexpr int kNoWindow = 1;    // the window could not be made, which a box has said
constexpr int kCannotSend = 2;  // the work folder cannot be sent from (104, 105, 106 said)

int RunSender() {
  try {
    const GlossaLibrary glossa = GlossaLibrary::Load(ProgramFolder());
    SendDialogSetup setup;
    setup.workFolder = WorkFolder();
    setup.choice = kChoice;
    SendWindow window(glossa, std::move(setup), win32::Narrow(kProgramName));
    window.Open();
    const int code = window.Run();
    if (window.Presenter().OpenFailed()) return kCannotSend;
    return code;  // kClosed, unless the message loop broke
  } catch (const GlossaLoadError& error) {
    ShowGlossaLoadError(error, kProgramName);
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, win32::Widen(error.what()).c_str(), kProgramName, MB_OK | MB_ICONERROR);
  }
  return kNoWindow;
}

}  // namespace

}  // namespace kerfline::senddialog

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kerfline::senddialog::RunSender(); }
