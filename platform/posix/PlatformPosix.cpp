// The POSIX side of the OS seam: files and folders, processes started directly, messages on stderr.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/posix/ProfileFile.h"
#include "platform/posix/StringResources.h"

// Answers the portable core's system calls with POSIX ones, behind a single shared object that
// SystemPlatform hands out. Settings go to the profile functions in posix, while paths, folders
// and processes are handled here directly. Most failures come back as a return value; StartProcess
// throws instead. Started programs inherit this process's environment through environ, which POSIX
// leaves to the program to declare.
extern char** environ;

namespace kerfline {

namespace {

class PosixPlatform final : public Platform {
 public:
  uint32_t ReadProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, char* buffer, uint32_t size,
                             const std::string& path) override {
    return posix::GetPrivateProfileString(section, key, defaultValue, buffer, size, path);
  }
  int32_t ReadProfileInt(const std::string& section, const std::string& key, int32_t defaultValue,
                         const std::string& path) override {
    return posix::GetPrivateProfileInt(section, key, defaultValue, path);
  }
  bool WriteProfileValue(const std::string& section, const std::string& key,
                         const std::string& value, const std::string& path) override {
    return posix::WritePrivateProfileString(section, key, value, path);
  }

  uint32_t TempPath(uint32_t size, char* buffer) override {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string path = tmpdir && *tmpdir ? tmpdir : "/tmp";
    if (path.back() != '/') path.push_back('/');
    // The two results differ by the NUL: for "/tmp/" a size of 5 returns 6 and leaves buffer
    // untouched, while a size of 6 copies all six bytes and returns 5. A result below size
    // therefore means success.
    if (path.size() + 1 > size) return static_cast<uint32_t>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<uint32_t>(path.size());
  }

  std::optional<std::string> FindFirstName(const std::string& path) override {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return std::filesystem::path(path).filename().string();
  }

  bool MakeDirectory(const std::string& path) override {
    return ::mkdir(path.c_str(), 0700) == 0;  // job files are nobody else's business
  }

  bool FileExists(const std::string& path) override {
    struct stat info;
    // A folder of that name does not count; stat follows links, so a link to a regular file does.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  }

  bool RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  std::string ProgramFolder() override {
    std::error_code error;
    // The error_code overload keeps a system without this /proc entry from throwing; the folder is
    // then ".", the current directory.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
  }

  void StartProcess(const std::string& path) override {
    // Started directly, never through a shell: the path is a program, not a command line.
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid;
    // posix_spawn returns its error number instead of setting errno, so the code below tests and
    // prints that value.
    const int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
      throw error == ENOENT
          ? FileNotFoundError(path)
          : RunTimeError(5, std::string("posix_spawn ") + path + ": " + std::strerror(error));
    }
  }

  void ShellOpen(const std::string& path) override {
    // "xdg-open" is looked up along PATH by posix_spawnp, and path goes as one argument, so spaces
    // in it need no quoting.
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid;
    ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  }

  void ShowMessageBox(std::string_view text, MessageIcon) override { std::cerr << text << '\n'; }

  std::string LoadStringResource(uint32_t number) override {
    return std::string(posix::LookUpStringResource(number));
  }
};

}  // namespace

Platform& SystemPlatform() {
  // C++ guarantees that a local static is initialised once, even when threads make the first call
  // together.
  static PosixPlatform platform;
  return platform;
}

}  // namespace kerfline
