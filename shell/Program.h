// The values the toolbar keeps for its whole run, created by the load and handed to every command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/Host.h"
#include "platform/Platform.h"
#include "shell/Settings.h"

namespace kerfline {

using HostFactory = std::function<std::unique_ptr<HostApplication>()>;

// What the contour routing (OutTracedata) counts and the multi-segment job (CutMSContour,
// OutMSMarkData) then reads; kept from one contour cut to the next.
struct ContourRouting {
  int32_t tMarkCount = 0;    // "TMark" shapes on the current page
  int32_t segmentCount = 0;  // segments of a multi-segment job: tMarkCount + 1
};

class Program {
 public:
  Program(Platform& platform, HostFactory createHost)
      : platform(platform), settings(platform), createHost_(std::move(createHost)) {}

  Platform& platform;
  std::string workFolder;  // set by the load, before anything reads it
  Settings settings;       // its path and language set by the load
  ContourRouting routing;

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
