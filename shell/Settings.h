// The settings file Config.ini, the language and the message lookup.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/Program.h"

namespace kerfline {

// Sets the settings file path inside the work folder and selects English.
void InitLanguage(Program& program);
void SetLanguage(Program& program, int32_t language);
// The key's value; a missing or empty key gets the default written back and returned.
std::string ReadIniString(Program& program, const std::string& section, const std::string& key,
                          const std::string& defaultValue);
// The key read as a whole number, or the default; writes nothing.
int32_t ReadIniInt(Program& program, const std::string& section, const std::string& key,
                   int32_t defaultValue);
void WriteIniString(Program& program, const std::string& section, const std::string& key,
                    const std::string& value);
void WriteIniFileString(Program& program, const std::string& section, const std::string& key,
                        const std::string& value, const std::string& filePath);
// The text of message code ("18", "21") in the current language.
std::string LoadMessage(Program& program, std::string_view code);

}  // namespace kerfline
