// INI files read and written the way the Windows profile functions do, for POSIX systems.
#include "platform/posix/ProfileFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "platform/Files.h"
#include "platform/posix/ProfileText.h"

namespace kerfline::posix {

namespace {

std::optional<std::string> ReadProfile(const std::string& path) {
  try {
    return ReadWholeFile(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The whole new content replaces the file through a sibling and a rename, so a failed write
// never leaves the settings half written.
bool ReplaceProfile(const std::string& path, std::string_view content) {
  const std::string temporary = path + ".new";
  try {
    WriteNewFile(temporary, content);
  } catch (const std::exception&) {
    std::remove(temporary.c_str());
    // A folder that takes no new file may still let the file itself be written.
    try {
      WriteNewFile(path, content);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

uint32_t CopyOut(std::string_view text, char* buffer, uint32_t size) {
  const uint32_t count = static_cast<uint32_t>(std::min<size_t>(text.size(), size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return count;
}

// The integer read looks at no more of the value than fits in this buffer.
constexpr uint32_t kIntBufferSize = 30;

}  // namespace

uint32_t GetPrivateProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue, char* buffer, uint32_t size,
                                 const std::string& path) {
  if (size == 0) return 0;
  if (const auto text = ReadProfile(path)) {
    if (const auto value = FindProfileValue(*text, section, key)) {
      return CopyOut(*value, buffer, size);
    }
  }
  std::string_view fallback = std::string_view(defaultValue.c_str());
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return CopyOut(fallback, buffer, size);
}

int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                             int32_t defaultValue, const std::string& path) {
  char buffer[kIntBufferSize];
  const uint32_t count = GetPrivateProfileString(section, key, "", buffer, kIntBufferSize, path);
  if (count == 0) return defaultValue;
  return ParseProfileInt(std::string_view(buffer, count));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path) {
  std::string text = ReadProfile(path).value_or(std::string());
  SetProfileValue(text, section, key, value);
  return ReplaceProfile(path, text);
}

}  // namespace kerfline::posix
