// start-menu-entry: what a user's click on a Start-menu entry does, for the installer's test: the shortcut found, its target read, that program started and its toolbar window closed.
//
// usage: start-menu-entry NAME.lnk [TEMP_FOLDER]
// Looks for NAME.lnk in the Start menu's programs of all users and of this user and prints
// "shortcut: PATH" for each one found ("shortcut: none" and exit 3 when there is none), then
// "target: PATH" and "working folder: PATH" as the shell reads them from the link. With
// TEMP_FOLDER, starts the target as the shell would (in the working folder, with TMP and TEMP
// set to TEMP_FOLDER, so the program's work folder lies there), waits for its KerflineToolbar
// window, closes it and prints "closed, exit N". Exits 0 when all of that went as a user expects.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/WindowDriver_win.h"

namespace kerfline::testing {
namespace {

std::vector<std::wstring> FindShortcuts(const std::wstring& name) {
  std::vector<std::wstring> found;
  for (int folder : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) continue;
    const std::wstring link = std::wstring(path) + L"\\" + name;
    if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) found.push_back(link);
  }
  return found;
}

struct LinkTarget {
  std::wstring path;
  std::wstring workingFolder;
};

bool ReadLink(const std::wstring& link, LinkTarget& target) {
  IShellLinkW* shellLink = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shellLink)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  bool read = SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile,
                                                  reinterpret_cast<void**>(&file))) &&
              SUCCEEDED(file->Load(link.c_str(), STGM_READ));
  if (read) {
    wchar_t path[MAX_PATH] = {};
    wchar_t folder[MAX_PATH] = {};
    read = shellLink->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH) == S_OK &&
           SUCCEEDED(shellLink->GetWorkingDirectory(folder, MAX_PATH));
    target = {path, folder};
  }
  if (file) file->Release();
  shellLink->Release();
  return read;
}

int StartAndClose(const LinkTarget& target, const std::wstring& temp) {
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  SetEnvironmentVariableW(L"TEMP", temp.c_str());
  std::wstring commandLine = L"\"" + target.path + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(target.path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      target.workingFolder.empty() ? nullptr : target.workingFolder.c_str(),
                      &startup, &process)) {
    std::printf("cannot start the target (error %lu)\n", GetLastError());
    return 1;
  }
  int result = 0;
  HWND toolbar =
      WaitFor<HWND>([&] { return FindWindowOf(process.dwProcessId, L"KerflineToolbar"); });
  if (toolbar) {
    PostMessageW(toolbar, WM_CLOSE, 0, 0);
  } else {
    std::printf("no KerflineToolbar window\n");
    result = 1;
  }
  if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) {
    std::printf("the program did not end\n");
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
    result = 1;
  }
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  if (toolbar) std::printf("closed, exit %lu\n", exitCode);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return exitCode == 0 ? result : 1;
}

int Run(const std::wstring& name, const std::wstring* temp) {
  const std::vector<std::wstring> shortcuts = FindShortcuts(name);
  for (const std::wstring& link : shortcuts) std::printf("shortcut: %s\n", Narrow(link).c_str());
  if (shortcuts.empty()) {
    std::printf("shortcut: none\n");
    return 3;
  }
  LinkTarget target;
  if (!ReadLink(shortcuts.front(), target)) {
    std::printf("the shortcut cannot be read as a link\n");
    return 1;
  }
  std::printf("target: %s\nworking folder: %s\n", Narrow(target.path).c_str(),
              Narrow(target.workingFolder).c_str());
  std::fflush(stdout);
  return temp ? StartAndClose(target, *temp) : 0;
}

}  // namespace
}  // namespace kerfline::testing

int main() {
  // The arguments as the wide calls take them, whatever the code page.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || (argc != 2 && argc != 3)) {
    std::printf("usage: start-menu-entry NAME.lnk [TEMP_FOLDER]\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring temp = argc == 3 ? argv[2] : L"";
  const int result = kerfline::testing::Run(argv[1], argc == 3 ? &temp : nullptr);
  std::fflush(stdout);
  CoUninitialize();
  LocalFree(argv);
  return result;
}
