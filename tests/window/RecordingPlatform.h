// The real Win32 platform, except that message boxes, program starts and shell opens are recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kerfline::test {

class RecordingPlatform final : public Platform {
 public:
  std::vector<std::string> calls;

  uint32_t ReadProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, char* buffer, uint32_t size,
                             const std::string& path) override {
    return system_.ReadProfileString(section, key, defaultValue, buffer, size, path);
  }
  int32_t ReadProfileInt(const std::string& section, const std::string& key,
                         int32_t defaultValue, const std::string& path) override {
    return system_.ReadProfileInt(section, key, defaultValue, path);
  }
  bool WriteProfileValue(const std::string& section, const std::string& key,
                         const std::string& value, const std::string& path) override {
    return system_.WriteProfileValue(section, key, value, path);
  }
  uint32_t TempPath(uint32_t size, char* buffer) override { return system_.TempPath(size, buffer); }
  std::optional<std::string> FindFirstName(const std::string& path) override {
    return system_.FindFirstName(path);
  }
  bool MakeDirectory(const std::string& path) override { return system_.MakeDirectory(path); }
  bool FileExists(const std::string& path) override { return system_.FileExists(path); }
  bool RemoveFile(const std::string& path) override { return system_.RemoveFile(path); }
  std::string ProgramFolder() override { return system_.ProgramFolder(); }
  std::string LoadStringResource(uint32_t number) override {
    return system_.LoadStringResource(number);
  }

  void StartProcess(const std::string& path) override { calls.push_back("start " + path); }
  void ShellOpen(const std::string& path) override { calls.push_back("open " + path); }
  void ShowMessageBox(std::string_view text, MessageIcon icon) override {
    calls.push_back(std::string(icon == MessageIcon::kWarning ? "warning " : "message ") +
                    std::string(text));
  }

 private:
  Platform& system_ = SystemPlatform();
};

}  // namespace kerfline::test
