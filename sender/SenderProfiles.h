// Cutter profiles: the sender's settings kept under a name in Config.ini, each in a section of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "sender/SenderSettings.h"

namespace kerfline::sender {

// [SENDER] PROFILES: the names, in the order first saved, each with ',' after the one before.
// Each profile's section, [SENDER.NAME] (ProfileSection), holds the keys of [SENDER].
inline constexpr const char* kProfilesKey = "PROFILES";
inline constexpr size_t kMostProfileNameChars = 32;

// Why the text cannot name a profile (it becomes a section's name, which the profile functions
// trim and compare without letter case): letters, digits, '-', '_' and inner spaces, up to
// kMostProfileNameChars; empty when it can.
std::string ProfileNameProblem(std::string_view name);

struct ProfileNames {
  std::vector<std::string> names;
  std::optional<SettingProblem> problem;  // a list that cannot be read lists nothing
};
ProfileNames ReadProfileNames(Platform& platform, const std::string& settingsPath);
// The listed spelling of name, letter case aside; nothing when no profile has it.
std::optional<std::string> FindProfile(const std::vector<std::string>& names,
                                       std::string_view name);

// Saves the settings as the profile's section and lists it (a name listed already, in any
// letter case, keeps its spelling and place). False with why when nothing could be saved or a
// write failed.
bool SaveSenderProfile(Platform& platform, const std::string& settingsPath, const std::string& name,
                       const SenderSettings& settings, std::string& failure);

}  // namespace kerfline::sender
