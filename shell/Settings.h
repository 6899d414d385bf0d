// The settings file Config.ini, the language and the message lookup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace kerfline {

// Config.ini through the platform's profile functions, and the language whose messages the
// toolbar shows. The path is empty until the load sets it.
class Settings {
 public:
  explicit Settings(Platform& platform) : platform_(platform) {}

  const std::string& Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  // 1 Chinese, 2 English; 0 until the load selects one.
  int32_t Language() const { return language_; }

  // Sets the path to Config.ini inside the work folder and selects English.
  void InitLanguage(const std::string& workFolder);
  // The same path, then the language written to the file and kept.
  void SetLanguage(const std::string& workFolder, int32_t language);

  // The key's value; a missing or empty key gets the default written back and returned.
  std::string ReadIniString(const std::string& section, const std::string& key,
                            const std::string& defaultValue);
  // The key read as a whole number, or the default; writes nothing.
  int32_t ReadIniInt(const std::string& section, const std::string& key, int32_t defaultValue);
  void WriteIniString(const std::string& section, const std::string& key, const std::string& value);
  // The same write into another file (the host's filter settings).
  void WriteIniFileString(const std::string& section, const std::string& key,
                          const std::string& value, const std::string& filePath);
  // The text of message code ("18", "21") in the current language.
  std::string LoadMessage(std::string_view code);

 private:
  Platform& platform_;
  std::string path_;
  int32_t language_ = 0;
};

}  // namespace kerfline
