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

// UTF-8 <-> UTF-16, for texts kept as UTF-8 in the core.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

}  // namespace kerfline::win32
