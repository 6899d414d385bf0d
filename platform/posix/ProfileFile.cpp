// INI files read and written the way the Windows profile functions do, for POSIX systems.
#include "platform/posix/ProfileFile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/Errors.h"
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

// The whole new content replaces the file, or the file keeps every byte it had: a write that
// fails never leaves the settings half written.
bool ReplaceProfile(const std::string& path, std::string_view content) {
  try {
    WriteNewFile(path, content);
    return true;
  } catch (const std::exception&) {
    return false;
  }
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
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const RunTimeError& failure) {
    // A file that is there but cannot be read would be replaced by the one new key.
    std::error_code ignored;
    if (std::filesystem::symlink_status(path, ignored).type() !=
        std::filesystem::file_type::not_found) {
      ReportWriteFailure(failure);
      return false;
    }
  }
  SetProfileValue(text, section, key, value);
  return ReplaceProfile(path, text);
}

}  // namespace kerfline::posix
