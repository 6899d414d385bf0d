// Kerfline.exe's entry procedure: common controls, COM, then frmMain shown modally until closed.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "host/com/HostCom.h"
#include "platform/Platform.h"
#include "shell/Program.h"
#include "window/FrmMain.h"

namespace kerfline {

namespace {

// Asks for the extended combo box classes with the record size of the first common-controls
// version that had the call. Any error is swallowed: true when the call could be made.
bool TryInitCommonControls() noexcept {
  // Looked up at run time: a system without the entry point is an error to swallow, not a
  // program that cannot start.
  using InitCommonControlsExCall = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  if (!controls) controls = LoadLibraryW(L"comctl32.dll");
  if (!controls) return false;
  const auto call = reinterpret_cast<InitCommonControlsExCall>(
      reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControlsEx")));
  if (!call) return false;
  INITCOMMONCONTROLSEX record = {};
  record.dwSize = 8;
  record.dwICC = ICC_USEREX_CLASSES;
  call(&record);
  return true;
}

int RunToolbar() {
  TryInitCommonControls();
  InitCommonControls();
  // The host is reached through COM, on this, the program's one thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    Program program(SystemPlatform(), [] { return CreateComHost(); });
    try {
      FrmMain frmMain(program);
      frmMain.ShowModal();
    } catch (const std::exception& error) {
      SystemPlatform().ShowMessageBox(error.what(), MessageIcon::kWarning);
    }
    // The host application object is released here, before COM goes.
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace

}  // namespace kerfline

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return kerfline::RunToolbar(); }
