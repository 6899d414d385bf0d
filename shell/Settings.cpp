// Config.ini through the profile functions, and the message lookup by language and code.
#include "shell/Settings.h"

#include <algorithm>
#include <cstring>

#include "platform/Numbers.h"

namespace kerfline {

namespace {
// The buffer the toolbar reads settings into; longer values come back cut to 143 bytes.
constexpr uint32_t kIniBufferSize = 144;
constexpr const char* kSettingsFileName = "Config.ini";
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
  std::string number = DecimalText(program.language);
  number.append(code);
  return program.platform.LoadStringResource(static_cast<uint32_t>(std::stoul(number)));
}

}  // namespace kerfline
