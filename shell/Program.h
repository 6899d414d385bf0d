// The values the toolbar keeps for its whole run, created by the load and handed to every command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/Host.h"
#include "platform/Platform.h"

namespace kerfline {

using HostFactory = std::function<std::unique_ptr<HostApplication>()>;

class Program {
 public:
  Program(Platform& platform, HostFactory createHost)
      : platform(platform), createHost_(std::move(createHost)) {}

  Platform& platform;
  std::string workFolder;    // set by the load, before anything reads it
  std::string settingsPath;  // set by InitLanguage
  int32_t language = 0;      // 1 Chinese, 2 English
  int32_t tMarkCount = 0;    // "TMark" shapes counted by the contour routing
  int32_t segmentCount = 0;  // segments of a multi-segment job

  // The one host application object: created on the first call, never re-created once made.
  HostApplication& Host() {
    if (!host_) host_ = createHost_();
    return *host_;
  }

 private:
  HostFactory createHost_;
  std::unique_ptr<HostApplication> host_;
};

}  // namespace kerfline
