// Driving another process's windows from a test as a user would: find, wait, click, read, clean up.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kerfline::testing {

// The folder of the test program itself (where the build puts the programs it drives).
inline std::wstring OwnFolder() {
  wchar_t path[MAX_PATH];
  std::wstring self(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
  return self.substr(0, self.find_last_of(L'\\'));
}

// UTF-8, for messages and comparisons with files.
inline std::string Narrow(const std::wstring& text) {
  std::string narrow(text.size() * 3, '\0');
  narrow.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    narrow.data(), static_cast<int>(narrow.size()), nullptr,
                                    nullptr));
  return narrow;
}

// Polls until found() gives something or the time is up (twenty seconds unless told).
template <class T>
T WaitFor(const std::function<T()>& found, int milliseconds = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    if (T value = found()) return value;
    if (std::chrono::steady_clock::now() > end) return T{};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

struct WindowSearch {
  DWORD process;
  const wchar_t* className;
  const std::function<bool(HWND)>* also;
  HWND found;
};

// An enumeration callback has the system's calling convention, which no lambda has on i686.
inline BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == search.process && IsWindowVisible(window) &&
      std::wstring(name) == search.className && (!*search.also || (*search.also)(window))) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// The first visible top-level window of that class belonging to the process, and passing also
// when it is given.
inline HWND FindWindowOf(DWORD process, const wchar_t* className,
                         const std::function<bool(HWND)>& also = {}) {
  WindowSearch search = {process, className, &also, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A message box of the process (the dialog class), if one is up.
inline HWND FindMessageBoxOf(DWORD process) { return FindWindowOf(process, L"#32770"); }

inline std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The text of a message box (its static control 0xFFFF).
inline std::wstring MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }

// A box over owner (the dialog class, owned by it, so of its process), with this text (any
// when empty), if one is up.
inline HWND FindOwnedBox(HWND owner, const std::wstring& text = {}) {
  DWORD process = 0;
  GetWindowThreadProcessId(owner, &process);
  return FindWindowOf(process, L"#32770", [&](HWND window) {
    return GetWindow(window, GW_OWNER) == owner && (text.empty() || MessageBoxText(window) == text);
  });
}

// Answers yes to each box over owner asking question, until done() holds or the time is up.
struct Answers {
  int count = 0;       // boxes answered
  bool stuck = false;  // a box answered stayed up (then it stopped there)
};
inline Answers AnswerYesUntil(HWND owner, const std::wstring& question,
                              const std::function<bool()>& done,
                              std::chrono::seconds limit = std::chrono::seconds(120)) {
  Answers answers;
  for (const auto end = std::chrono::steady_clock::now() + limit;
       !done() && std::chrono::steady_clock::now() < end;) {
    if (HWND box = FindOwnedBox(owner, question)) {
      PostMessageW(box, WM_COMMAND, IDYES, 0);
      if (!WaitFor<bool>([&] { return !IsWindow(box); })) {
        answers.stuck = true;
        return answers;
      }
      ++answers.count;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return answers;
}

// A real click: the cursor moves to the middle of the control and the button goes down and up,
// once or, for a double click, twice.
inline void Click(HWND control, bool right = false, int clicks = 1) {
  RECT rect;
  GetWindowRect(control, &rect);
  SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  INPUT input[4] = {};
  for (int i = 0; i < 2 * clicks; ++i) {
    input[i].type = INPUT_MOUSE;
    input[i].mi.dwFlags = i % 2 == 0 ? (right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN)
                                     : (right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
  }
  SendInput(static_cast<UINT>(2 * clicks), input, sizeof(INPUT));
}

// Deletes a folder with everything in it, as far as it can.
inline void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolder(folder + L"\\" + name);
      } else {
        DeleteFileW((folder + L"\\" + name).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace kerfline::testing
