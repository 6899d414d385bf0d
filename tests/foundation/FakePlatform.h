// A platform whose answers a test sets and whose calls it records, for start-up and unload.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace kerfline {

class FakePlatform : public Platform {
 public:
  // What GetTempPathA would put in the buffer (when it fits) and return.
  std::string tempPath;
  uint32_t tempPathResult = 0;
  // Directory search: path looked up -> name reported.
  std::map<std::string, std::string> names;
  std::set<std::string> files;
  std::string programFolder = "C:\\Program";
  // Every call that changes or asks about the file system, in order.
  std::vector<std::string> calls;
  uint32_t tempBufferSize = 0;

  uint32_t ReadProfileString(const std::string&, const std::string&, const std::string&,
                             char* buffer, uint32_t size, const std::string&) override {
    if (size > 0) buffer[0] = '\0';
    return 0;
  }
  int32_t ReadProfileInt(const std::string&, const std::string&, int32_t defaultValue,
                         const std::string&) override {
    return defaultValue;
  }
  bool WriteProfileValue(const std::string& section, const std::string& key,
                         const std::string& value, const std::string& path) override {
    calls.push_back("write " + path + " [" + section + "] " + key + "=" + value);
    return true;
  }

  uint32_t TempPath(uint32_t size, char* buffer) override {
    tempBufferSize = size;
    if (tempPath.size() < size) std::memcpy(buffer, tempPath.data(), tempPath.size());
    return tempPathResult;
  }
  std::optional<std::string> FindFirstName(const std::string& path) override {
    calls.push_back("find " + path);
    const auto found = names.find(path);
    return found == names.end() ? std::nullopt : std::optional(found->second);
  }
  bool MakeDirectory(const std::string& path) override {
    calls.push_back("mkdir " + path);
    return !names.contains(path);
  }
  bool FileExists(const std::string& path) override {
    calls.push_back("exists " + path);
    return files.contains(path);
  }
  bool RemoveFile(const std::string& path) override {
    calls.push_back("remove " + path);
    return files.erase(path) > 0;
  }
  std::string ProgramFolder() override { return programFolder; }
  void StartProcess(const std::string& path) override { calls.push_back("start " + path); }
  void ShellOpen(const std::string& path) override { calls.push_back("open " + path); }
  void ShowMessageBox(std::string_view text, MessageIcon) override {
    calls.push_back("message " + std::string(text));
  }
  std::string LoadStringResource(uint32_t) override { return {}; }
};

}  // namespace kerfline
