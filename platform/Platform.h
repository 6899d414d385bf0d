// The operating-system seam: every call the portable core makes into Windows or POSIX.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Messages.h"

namespace kerfline {

class Platform {
 public:
  virtual ~Platform() = default;

  // The three profile functions (GetPrivateProfileStringA, GetPrivateProfileIntA,
  // WritePrivateProfileStringA), with their calling conventions: the string read copies
  // at most size - 1 bytes and a NUL into buffer and returns the count copied.
  virtual uint32_t ReadProfileString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue, char* buffer, uint32_t size,
                                     const std::string& path) = 0;
  virtual int32_t ReadProfileInt(const std::string& section, const std::string& key,
                                 int32_t defaultValue, const std::string& path) = 0;
  virtual bool WriteProfileValue(const std::string& section, const std::string& key,
                                 const std::string& value, const std::string& path) = 0;

  // GetTempPathA: fills buffer when the path fits in size bytes, returns the path's length
  // (or the size needed, when it does not fit); 0 on failure.
  virtual uint32_t TempPath(uint32_t size, char* buffer) = 0;

  // A directory search that reports directories and files alike: the name of the first entry
  // that matches path, as the file system spells it, or nothing.
  virtual std::optional<std::string> FindFirstName(const std::string& path) = 0;
  virtual bool MakeDirectory(const std::string& path) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;

  // The folder that holds the running program's own file, without a trailing separator.
  virtual std::string ProgramFolder() = 0;

  // Starts a program by path with no arguments, in a normal window with the focus, and does
  // not wait for it. Throws RunTimeError when the program cannot be started.
  virtual void StartProcess(const std::string& path) = 0;
  // Opens a document with the shell verb "open"; the result is not reported.
  virtual void ShellOpen(const std::string& path) = 0;

  virtual void ShowMessageBox(std::string_view text, MessageIcon icon) = 0;
  // The program's own string resource of that number, empty when there is none.
  virtual std::string LoadStringResource(uint32_t number) = 0;
};

// The separator the system puts between the folders of a path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// folder + separator + name, as the program joins every path it builds.
inline std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  path.push_back(kPathSeparator);
  path.append(name);
  return path;
}

// The platform of the running system (POSIX or Win32), created on first use.
Platform& SystemPlatform();

}  // namespace kerfline
