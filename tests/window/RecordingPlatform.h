// The real Win32 platform, except that message boxes, program starts and shell opens are recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/ForwardingPlatform.h"

namespace kerfline::test {

class RecordingPlatform final : public ForwardingPlatform {
 public:
  RecordingPlatform() : ForwardingPlatform(SystemPlatform()) {}

  std::vector<std::string> calls;

  void StartProcess(const std::string& path) override { calls.push_back("start " + path); }
  void ShellOpen(const std::string& path) override { calls.push_back("open " + path); }
  void ShowMessageBox(std::string_view text, MessageIcon icon) override {
    calls.push_back(std::string(icon == MessageIcon::kWarning ? "warning " : "message ") +
                    std::string(text));
  }
};

}  // namespace kerfline::test
