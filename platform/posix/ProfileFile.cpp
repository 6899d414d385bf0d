// INI files read and written the way the Windows profile functions do, for POSIX systems.
#include "platform/posix/ProfileFile.h"

#include <algorithm>

// Placeholder until the full implementation lands: reads and writes nothing.
namespace kerfline::posix {

uint32_t GetPrivateProfileString(const std::string&, const std::string&,
                                 const std::string& defaultValue, char* buffer, uint32_t size,
                                 const std::string&) {
  if (size == 0) return 0;
  const uint32_t count = std::min<uint32_t>(size - 1, defaultValue.size());
  defaultValue.copy(buffer, count);
  buffer[count] = '\0';
  return count;
}
int32_t GetPrivateProfileInt(const std::string&, const std::string&, int32_t defaultValue,
                             const std::string&) {
  return defaultValue;
}
bool WritePrivateProfileString(const std::string&, const std::string&, const std::string&,
                               const std::string&) {
  return false;
}

}  // namespace kerfline::posix
