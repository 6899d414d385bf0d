// What the Win32 platform needs to know of the program's window and texts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kerfline::win32 {

// The window that owns message boxes and shell calls (the toolbar), or none.
HWND OwnerWindow();
void SetOwnerWindow(HWND window);
// The caption of the program's message boxes.
const std::wstring& ProgramTitle();

// Texts of the core to UTF-16: UTF-8 (the string table's texts), or else the system's code
// page (paths, and texts that quote them).
std::wstring Widen(std::string_view text);
// UTF-16 to UTF-8, for texts the core keeps.
std::string Narrow(std::wstring_view text);

}  // namespace kerfline::win32
