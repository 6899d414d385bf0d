// Glossa.dll as a sender loads it: from the program's own folder, checked for the resources the senders take by number, with a clear reason when it cannot be used.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace kerfline::senddialog {

inline constexpr const wchar_t* kGlossaFileName = L"Glossa.dll";

// Glossa.dll could not be used: the file, and why (the failed call as the system words it, or
// the resource it lacks). what() is the message box's text, in UTF-8.
class GlossaLoadError : public std::runtime_error {
 public:
  GlossaLoadError(std::wstring path, std::string reason);
  const std::wstring& Path() const noexcept { return path_; }
  const std::string& Reason() const noexcept { return reason_; }

 private:
  std::wstring path_;
  std::string reason_;
};

// The folder of the running program (or of the test), without its last separator.
std::wstring ProgramFolder();

// The loaded library, freed when this goes.
class GlossaLibrary {
 public:
  // Loads folder\Glossa.dll and checks that it holds dialogs 100, 102 and 132 and string 101;
  // throws GlossaLoadError otherwise.
  static GlossaLibrary Load(const std::wstring& folder);

  GlossaLibrary(GlossaLibrary&& other) noexcept;
  GlossaLibrary& operator=(GlossaLibrary&&) = delete;
  GlossaLibrary(const GlossaLibrary&) = delete;
  ~GlossaLibrary();

  HINSTANCE Instance() const noexcept { return module_; }
  const std::wstring& Path() const noexcept { return path_; }
  // String number of the library's table; empty when there is none.
  std::wstring String(UINT number) const;

 private:
  GlossaLibrary(HMODULE module, std::wstring path);
  HMODULE module_;
  std::wstring path_;
};

// The message box a sender shows when Glossa.dll cannot be used, owned by nobody.
void ShowGlossaLoadError(const GlossaLoadError& error, const std::wstring& caption);

}  // namespace kerfline::senddialog
