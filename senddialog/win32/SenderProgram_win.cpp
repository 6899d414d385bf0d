// The entry of Bladesend.exe and Kerfline-Multi.exe: Glossa.dll from the program's folder, dialog 102 shown until it is closed.
#include <windows.h>

#include <exception>

#include "platform/win32/Win32Window.h"
#include "senddialog/win32/GlossaLibrary.h"
#include "senddialog/win32/SendDialogWindow.h"

#ifndef KERFLINE_SENDER_NAME
#error "KERFLINE_SENDER_NAME names the program (the build sets it)"
#endif

namespace kerfline::senddialog {

namespace {

constexpr const wchar_t* kProgramName = KERFLINE_SENDER_NAME;

// 0 when closed by the user; 1 when the window could not be made, which a box has said.
int RunSender() {
  try {
    const GlossaLibrary glossa = GlossaLibrary::Load(ProgramFolder());
    SendDialogWindow window(glossa);
    return window.RunMessageLoop();
  } catch (const GlossaLoadError& error) {
    ShowGlossaLoadError(error, kProgramName);
  } catch (const std::exception& error) {
    MessageBoxW(nullptr, win32::Widen(error.what()).c_str(), kProgramName, MB_OK | MB_ICONERROR);
  }
  return 1;
}

}  // namespace

}  // namespace kerfline::senddialog

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kerfline::senddialog::RunSender(); }
