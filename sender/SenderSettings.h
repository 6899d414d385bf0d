// The sender's own section of Config.ini: port, line and transforms, read as defaults and saved on request.
#pragma once

#include <string>

#include "platform/Platform.h"
#include "sender/SendPlan.h"
#include "sender/Transport.h"

namespace kerfline::sender {

inline constexpr const char* kSettingsSection = "SENDER";

struct SenderSettings {
  std::string port;  // as ParsePort reads it; empty: none chosen yet
  PortOptions line;
  SendOptions send;
};

// The section's values over the defaults; a value that cannot be read keeps its default.
SenderSettings ReadSenderSettings(Platform& platform, const std::string& settingsPath);
// Writes every key of the section through the profile functions; other sections stay as they
// are. False when a write failed.
bool SaveSenderSettings(Platform& platform, const std::string& settingsPath,
                        const SenderSettings& settings);

}  // namespace kerfline::sender
