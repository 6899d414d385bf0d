// The Win32 side of the OS seam: the real profile, file, process, shell and message-box calls.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Failure.h"
#include "platform/win32/Win32Window.h"

namespace kerfline {

namespace {

// Carries out each Platform call with its Win32 counterpart: profile, file and process calls use
// the A functions with the path as given, while message text is widened to UTF-16 and resource
// text narrowed to UTF-8. Most failed calls show only in the returned value; StartProcess alone
// turns one into an exception, through CallError. The class holds no state of its own, and the
// owner window is fetched anew for each box or shell call. The constant here bounds the growing
// buffer in ProgramFolder.
constexpr size_t kLongestPath = 32768;

// A missing file is the toolbar's "File not found"; any other failure names the call and the
// file with the system's number and text.
RunTimeError CallError(const win32::Win32Failure& failure, const std::string& path) {
  if (failure.code == ERROR_FILE_NOT_FOUND || failure.code == ERROR_PATH_NOT_FOUND) {
    return FileNotFoundError(path, failure.Cause());
  }
  return win32::Win32Failure{failure.call + " " + path, failure.code, failure.text}.AsRunTimeError(
      path);
}

class Win32Platform final : public Platform {
 public:
  uint32_t ReadProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, char* buffer, uint32_t size,
                             const std::string& path) override {
    // The result counts the characters copied, without the closing null. Windows looks for a path
    // without a folder in its own directory.
    return GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer,
                                    size, path.c_str());
  }
  int32_t ReadProfileInt(const std::string& section, const std::string& key, int32_t defaultValue,
                         const std::string& path) override {
    // The call returns an unsigned number; the cast brings a stored -1 back from 4294967295.
    return static_cast<int32_t>(
        GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, path.c_str()));
  }
  bool WriteProfileValue(const std::string& section, const std::string& key,
                         const std::string& value, const std::string& path) override {
    // c_str() is never null, so this cannot delete a key: an empty value leaves the key with
    // nothing after "=".
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str()) !=
           FALSE;
  }

  // When the buffer is too small the result is the size needed, null included, so a caller must
  // compare it with size.
  uint32_t TempPath(uint32_t size, char* buffer) override { return GetTempPathA(size, buffer); }

  std::optional<std::string> FindFirstName(const std::string& path) override {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    // Only the first match is wanted, so the search handle is closed at once; found keeps the
    // name, which comes without its folder.
    FindClose(search);
    return std::string(found.cFileName);
  }

  bool MakeDirectory(const std::string& path) override {
    // Creates the last folder of the path only, and is false as well when that folder already
    // exists.
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
  }

  bool FileExists(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  bool RemoveFile(const std::string& path) override { return DeleteFileA(path.c_str()) != FALSE; }

  std::string ProgramFolder() override {
    // A name that does not fit comes back cut without notice: grow the buffer until it fits.
    std::string name(MAX_PATH, '\0');
    for (;;) {
      const DWORD length =
          GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
      // A cut name returns the full buffer size, so only a smaller length proves a fit. The buffer
      // grows 260, 520, 1040 and so on, and stops at 33280. A failed call returns 0, which leaves
      // the name empty and the folder ".".
      if (length < name.size() || name.size() >= kLongestPath) {
        name.resize(length);
        break;
      }
      name.resize(name.size() * 2);
    }
    const auto slash = name.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
  }

  void StartProcess(const std::string& path) override {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // No command line of its own: the program gets its own name only, as a plain start does.
    std::string commandLine = "\"" + path + "\"";
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
      throw CallError(win32::LastWin32Error("CreateProcessA"), path);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

  void ShellOpen(const std::string& path) override {
    ShellExecuteA(win32::OwnerWindow(), "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }

  void ShowMessageBox(std::string_view text, MessageIcon icon) override {
    const std::wstring wide = win32::Widen(text);
    MessageBoxW(win32::OwnerWindow(), wide.c_str(), win32::ProgramTitle().c_str(),
                MB_OK | (icon == MessageIcon::kWarning ? MB_ICONEXCLAMATION : 0));
  }

  std::string LoadStringResource(uint32_t number) override {
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out a pointer into the resource itself.
    const int length =
        LoadStringW(GetModuleHandleW(nullptr), number, reinterpret_cast<wchar_t*>(&text), 0);
    // The text in the resource has no closing null, so the length must bound it.
    return length > 0 ? win32::Narrow(std::wstring_view(text, length)) : std::string();
  }
};

}  // namespace

Platform& SystemPlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace kerfline
