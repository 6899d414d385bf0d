// Config.ini through the profile functions, and the message lookup by language and code.
#include "shell/Settings.h"

#include <charconv>
#include <cstring>

#include "platform/Numbers.h"
#include "shell/Names.h"

namespace kerfline {

namespace {
// The buffer the toolbar reads settings into; longer values come back cut to 143 bytes.
constexpr uint32_t kIniBufferSize = 144;
}  // namespace

// Ends in SetLanguage, so it also writes LANG=EN over whatever language the file held.
void Settings::InitLanguage(const std::string& workFolder) {
  path_ = JoinPath(workFolder, kSettingsFileName);
  SetLanguage(workFolder, 2);
}

void Settings::SetLanguage(const std::string& workFolder, int32_t language) {
  // Must come before the write below, which goes to path_.
  path_ = JoinPath(workFolder, kSettingsFileName);
  // Any number but 1 is stored as EN, while language_ keeps the number itself and LoadMessage
  // builds on that.
  WriteIniString("SYS", "LANG", language == 1 ? "CH" : "EN");
  language_ = language;
}

std::string Settings::ReadIniString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) {
  char buffer[kIniBufferSize] = {};
  // Asked with an empty default instead of defaultValue, so that a count of 0 reveals a key that
  // still has to be written.
  const uint32_t count =
      platform_.ReadProfileString(section, key, "", buffer, kIniBufferSize, path_);
  if (count == 0) {
    platform_.WriteProfileValue(section, key, defaultValue, path_);
    return defaultValue;
  }
  // The text ends at the first NUL, and strnlen keeps the search inside the buffer even if there
  // is none.
  return std::string(buffer, strnlen(buffer, kIniBufferSize));
}

int32_t Settings::ReadIniInt(const std::string& section, const std::string& key,
                             int32_t defaultValue) {
  return platform_.ReadProfileInt(section, key, defaultValue, path_);
}

void Settings::WriteIniString(const std::string& section, const std::string& key,
                              const std::string& value) {
  platform_.WriteProfileValue(section, key, value, path_);
}

// Leaves path_ alone, so later reads and writes still go to the settings file.
void Settings::WriteIniFileString(const std::string& section, const std::string& key,
                                  const std::string& value, const std::string& filePath) {
  platform_.WriteProfileValue(section, key, value, filePath);
}

std::string Settings::LoadMessage(std::string_view code) {
  // Language 2 and code "21" give resource 221.
  std::string text = DecimalText(language_);
  // Joined as text, not added, so leading zeros count: in language 2, "8" gives 28 but "08" gives
  // 208.
  text.append(code);
  uint32_t number = 0;
  // Parsing stops at the first non-digit, so "21x" still gives 221; a number too large for 32 bits
  // leaves 0.
  std::from_chars(text.data(), text.data() + text.size(), number);
  return platform_.LoadStringResource(number);
}

}  // namespace kerfline
