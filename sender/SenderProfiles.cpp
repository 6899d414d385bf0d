// The names of the cutter profiles in [SENDER] PROFILES, their checks, and a profile saved under one.
#include "sender/SenderProfiles.h"

#include <algorithm>

#include "platform/Numbers.h"

namespace kerfline::sender {

namespace {

// Checks cutter profile names, reads the list of them from the settings file and saves a profile
// under one. ProfileNameProblem is the one rule for a name, applied both to names read and to
// names about to be saved. SaveSenderProfile reads the list, finds whether the name is known,
// checks that the new list fits, and only then writes the section and the list. A list that cannot
// be read counts as a failure there, so it is not overwritten.
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ' ';
}

// Folds ASCII letters only, whatever the locale; IsNameChar lets no other letters into a name.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Needs no escaping: a checked name holds no ',', so ReadProfileNames splits the text into the
// same names again.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text.push_back(',');
    text += name;
  }
  return text;
}

}  // namespace

std::string ProfileNameProblem(std::string_view name) {
  if (name.empty()) return "a profile needs a name";
  if (name.size() > kMostProfileNameChars) {
    std::string text = "a profile's name has at most ";
    AppendDecimal(text, static_cast<int64_t>(kMostProfileNameChars));
    return text + " characters";
  }
  if (!std::all_of(name.begin(), name.end(), IsNameChar)) {
    return "a profile's name has only letters, digits, '-', '_' and spaces";
  }
  if (name.front() == ' ' || name.back() == ' ') {
    return "a profile's name neither begins nor ends with a space";
  }
  return {};
}

ProfileNames ReadProfileNames(Platform& platform, const std::string& path) {
  ProfileNames read;
  if (!platform.FileExists(path)) return read;
  // Room for the terminator and one character past the limit, so a value that is too long shows as
  // got > kMostSettingChars instead of passing for one that just fits.
  char buffer[kMostSettingChars + 2];
  const uint32_t got =
      platform.ReadProfileString(kSettingsSection, kProfilesKey, "", buffer, sizeof buffer, path);
  const std::string text(buffer, got);
  if (got > kMostSettingChars) {
    read.problem =
        SettingProblem{kSettingsSection, kProfilesKey, text + "...", "longer than a value may be"};
    return read;
  }
  // An empty value lists nothing, and one trailing comma is accepted: for "A," begin becomes 2,
  // the size, and the loop ends. "A,,B" is refused for its empty name, and "A, B" because " B"
  // begins with a space.
  for (size_t begin = 0; begin < text.size();) {
    const size_t comma = std::min(text.find(',', begin), text.size());
    std::string name = text.substr(begin, comma - begin);
    if (const std::string problem = ProfileNameProblem(name); !problem.empty()) {
      // One bad name voids the whole list, including the good names before it.
      read.names.clear();
      read.problem = SettingProblem{kSettingsSection, kProfilesKey, text, problem + ": " + name};
      return read;
    }
    // Of names that differ only in letter case, the first spelling stays.
    if (!FindProfile(read.names, name)) read.names.push_back(std::move(name));
    begin = comma + 1;
  }
  return read;
}

std::optional<std::string> FindProfile(const std::vector<std::string>& names,
                                       std::string_view name) {
  for (const std::string& listed : names) {
    if (std::ranges::equal(listed, name, [](char a, char b) { return FoldCase(a) == FoldCase(b); }))
      return listed;
  }
  return std::nullopt;
}

bool SaveSenderProfile(Platform& platform, const std::string& path, const std::string& name,
                       const SenderSettings& settings, std::string& failure) {
  if (std::string problem = ProfileNameProblem(name); !problem.empty()) {
    failure = std::move(problem);
    return false;
  }
  ProfileNames listed = ReadProfileNames(platform, path);
  if (listed.problem) {
    failure = listed.problem->Text(path);
    return false;
  }
  const std::optional<std::string> known = FindProfile(listed.names, name);
  if (!known) listed.names.push_back(name);
  const std::string list = Joined(listed.names);
  // Checked before anything is written, so a list without room leaves the file as it was.
  if (list.size() > kMostSettingChars) {
    failure = "no room for another profile: the names in [" + std::string(kSettingsSection) + "] " +
              kProfilesKey + " would be longer than a value may be";
    return false;
  }
  // The section first: a name is listed only once its values are there.
  if (!SaveSenderSettings(platform, path, settings, known.value_or(name)) ||
      !platform.WriteProfileValue(kSettingsSection, kProfilesKey, list, path)) {
    failure = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace kerfline::sender
