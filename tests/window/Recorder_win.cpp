// Stands in for the help-page viewer: notes its name and arguments beside itself.
#include <windows.h>

#include <string>

// Appends "<own file name>|<arguments>" to recorder.log in the program's own folder, and ends.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path, length);
  const size_t slash = self.find_last_of(L'\\');
  const std::wstring folder = self.substr(0, slash);
  const std::wstring name = self.substr(slash + 1);

  // The arguments: the command line after the program's own (possibly quoted) name.
  std::wstring arguments = GetCommandLineW();
  size_t at = 0;
  if (!arguments.empty() && arguments[0] == L'"') {
    at = arguments.find(L'"', 1);
    at = at == std::wstring::npos ? arguments.size() : at + 1;
  } else {
    at = arguments.find(L' ');
    if (at == std::wstring::npos) at = arguments.size();
  }
  while (at < arguments.size() && arguments[at] == L' ') ++at;
  arguments.erase(0, at);

  const std::wstring line = name + L"|" + arguments + L"\r\n";
  char utf8[2048];
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                        utf8, sizeof utf8, nullptr, nullptr);
  HANDLE log = CreateFileW((folder + L"\\recorder.log").c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(log, utf8, static_cast<DWORD>(bytes), &written, nullptr);
  CloseHandle(log);
  return 0;
}
