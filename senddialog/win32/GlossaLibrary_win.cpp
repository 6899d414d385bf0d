// Loading and checking Glossa.dll from the program's folder, and the box that says why it cannot be used.
#include "senddialog/win32/GlossaLibrary.h"

#include <utility>

#include "platform/win32/Win32Failure.h"
#include "platform/win32/Win32Window.h"
#include "senddialog/SendDialogIds.h"

namespace kerfline::senddialog {

namespace {

std::string MessageFor(const std::wstring& path, const std::string& reason) {
  return "The sender's resource library cannot be used:\r\n" + win32::Narrow(path) + "\r\n\r\n" +
         reason;
}

}  // namespace

GlossaLoadError::GlossaLoadError(std::wstring path, std::string reason)
    : std::runtime_error(MessageFor(path, reason)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::wstring ProgramFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  const size_t slash = name.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : name.substr(0, slash);
}

GlossaLibrary GlossaLibrary::Load(const std::wstring& folder) {
  const std::wstring path = folder + L"\\" + kGlossaFileName;
  // Asked first, so that a missing file is told as missing rather than as a module not found.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw GlossaLoadError(path, win32::LastWin32Error("GetFileAttributesW").Message());
  }
  // The full path, and its own folder searched for what it needs: never a Glossa.dll found
  // elsewhere.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) throw GlossaLoadError(path, win32::LastWin32Error("LoadLibraryExW").Message());
  GlossaLibrary library(module, path);
  for (int dialog : {kSendDialog, kTcpIpDialog, kAboutDialog}) {
    if (!FindResourceW(module, MAKEINTRESOURCEW(dialog), MAKEINTRESOURCEW(5))) {
      throw GlossaLoadError(path, "It holds no dialog " + std::to_string(dialog) + " (" +
                                      win32::LastWin32Error("FindResourceW").Message() + ").");
    }
  }
  if (library.String(kAboutMenuString).empty()) {
    throw GlossaLoadError(path, "It holds no string " + std::to_string(kAboutMenuString) + ".");
  }
  return library;
}

GlossaLibrary::GlossaLibrary(HMODULE module, std::wstring path)
    : module_(module), path_(std::move(path)) {}

GlossaLibrary::GlossaLibrary(GlossaLibrary&& other) noexcept
    : module_(std::exchange(other.module_, nullptr)), path_(std::move(other.path_)) {}

GlossaLibrary::~GlossaLibrary() {
  if (module_) FreeLibrary(module_);
}

std::wstring GlossaLibrary::String(UINT number) const {
  const wchar_t* text = nullptr;
  // With a zero buffer size LoadStringW hands out a pointer into the resource itself.
  const int length = LoadStringW(module_, number, reinterpret_cast<wchar_t*>(&text), 0);
  return length > 0 ? std::wstring(text, length) : std::wstring();
}

void ShowGlossaLoadError(const GlossaLoadError& error, const std::wstring& caption) {
  const std::wstring text = win32::Widen(error.what());
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace kerfline::senddialog
