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

void InitLanguage(Program& program) {
  program.settingsPath = JoinPath(program.workFolder, kSettingsFileName);
  SetLanguage(program, 2);
}

void SetLanguage(Program& program, int32_t language) {
  program.settingsPath = JoinPath(program.workFolder, kSettingsFileName);
  WriteIniString(program, "SYS", "LANG", language == 1 ? "CH" : "EN");
  program.language = language;
}

std::string ReadIniString(Program& program, const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
  char buffer[kIniBufferSize] = {};
  const uint32_t count = program.platform.ReadProfileString(
      section, key, "", buffer, kIniBufferSize, program.settingsPath);
  if (count == 0) {
    program.platform.WriteProfileValue(section, key, defaultValue, program.settingsPath);
    return defaultValue;
  }
  return std::string(buffer, strnlen(buffer, kIniBufferSize));
}

int32_t ReadIniInt(Program& program, const std::string& section, const std::string& key,
                   int32_t defaultValue) {
  return program.platform.ReadProfileInt(section, key, defaultValue, program.settingsPath);
}

void WriteIniString(Program& program, const std::string& section, const std::string& key,
                    const std::string& value) {
  program.platform.WriteProfileValue(section, key, value, program.settingsPath);
}

void WriteIniFileString(Program& program, const std::string& section, const std::string& key,
                        const std::string& value, const std::string& filePath) {
  program.platform.WriteProfileValue(section, key, value, filePath);
}

std::string LoadMessage(Program& program, std::string_view code) {
  // Language 2 and code "21" give resource 221.
  std::string text = DecimalText(program.language);
  text.append(code);
  uint32_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return program.platform.LoadStringResource(number);
}

}  // namespace kerfline
