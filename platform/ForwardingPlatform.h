// A platform that passes every call on to another one, for wrappers that change a few calls.
#pragma once

#include "platform/Platform.h"

namespace kerfline {

// Implements the whole Platform interface by handing each call to one wrapped platform, with
// arguments and result passed through unchanged. A derived wrapper overrides just the calls it
// wants to alter and reaches the wrapped behaviour through inner_; the rest keep working. Calls
// the wrapped platform makes on itself do not come back through the wrapper, so an override takes
// effect only for callers that hold the wrapper. A new pure virtual in Platform needs a forwarder
// here too, or wrappers that do not define it stay abstract.
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

  uint32_t ReadProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue, char* buffer, uint32_t size,
                             const std::string& path) override {
    return inner_.ReadProfileString(section, key, defaultValue, buffer, size, path);
  }
  int32_t ReadProfileInt(const std::string& section, const std::string& key, int32_t defaultValue,
                         const std::string& path) override {
    return inner_.ReadProfileInt(section, key, defaultValue, path);
  }
  bool WriteProfileValue(const std::string& section, const std::string& key,
                         const std::string& value, const std::string& path) override {
    return inner_.WriteProfileValue(section, key, value, path);
  }
  uint32_t TempPath(uint32_t size, char* buffer) override { return inner_.TempPath(size, buffer); }
  std::optional<std::string> FindFirstName(const std::string& path) override {
    return inner_.FindFirstName(path);
  }
  bool MakeDirectory(const std::string& path) override { return inner_.MakeDirectory(path); }
  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  bool RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
  std::string ProgramFolder() override { return inner_.ProgramFolder(); }
  void StartProcess(const std::string& path) override { inner_.StartProcess(path); }
  void ShellOpen(const std::string& path) override { inner_.ShellOpen(path); }
  void ShowMessageBox(std::string_view text, MessageIcon icon) override {
    inner_.ShowMessageBox(text, icon);
  }
  std::string LoadStringResource(uint32_t number) override {
    return inner_.LoadStringResource(number);
  }

 protected:
  // Held by reference and not owned, so the wrapped platform must outlive this object.
  Platform& inner_;
};

}  // namespace kerfline
