// Reading and writing the SENDER section of Config.ini through the profile functions.
#include "sender/SenderSettings.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "platform/Numbers.h"

namespace kerfline::sender {

namespace {

// Maps the sender's settings to and from text values in one section of the settings file. Reading
// starts from a default SenderSettings and overwrites a field only when its text parses and passes
// its check, so one bad entry does not disturb the others. Value fetches the text and treats a
// missing key and an empty one alike; Number, ReadNumber and ReadSwitch build on it. Saving writes
// the same keys in forms these readers take, so a key added on one side needs its match on the
// other.
std::optional<std::string> Value(Platform& platform, const std::string& path, const char* key) {
  char buffer[512];
  const uint32_t got =
      platform.ReadProfileString(kSettingsSection, key, "", buffer, sizeof buffer, path);
  if (got == 0) return std::nullopt;
  return std::string(buffer, got);
}

// The whole text must be a number: "0.25" gives 0.25, while "0,25" and "0.25mm" stop early and
// give nothing. The finite test is needed because from_chars also accepts "inf" and "nan".
std::optional<double> Number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Both bounds are allowed. A value outside them is ignored, not clamped: a KNIFEOFFSET of 12
// against 0 to 10 leaves the default.
void ReadNumber(Platform& platform, const std::string& path, const char* key, double min,
                double max, double& into) {
  const auto value = Number(Value(platform, path, key));
  if (value && *value >= min && *value <= max) into = *value;
}

void ReadSwitch(Platform& platform, const std::string& path, const char* key, bool& into) {
  const auto value = Value(platform, path, key);
  if (value == "0") into = false;
  if (value == "1") into = true;
}

}  // namespace

SenderSettings ReadSenderSettings(Platform& platform, const std::string& path) {
  SenderSettings settings;
  if (!platform.FileExists(path)) return settings;
  if (const auto port = Value(platform, path, "PORT"); port && ParsePort(*port)) {
    settings.port = *port;
  }
  // Goes through a double to share ReadNumber, and the cast drops a fraction, so 9600.5 becomes
  // 9600. The upper bound keeps the value within uint32_t.
  double baud = settings.line.baud;
  ReadNumber(platform, path, "BAUD", 50, 4000000, baud);
  settings.line.baud = static_cast<uint32_t>(baud);
  if (const auto flow = Value(platform, path, "FLOW")) {
    if (const auto parsed = ParseFlow(*flow)) settings.line.flow = *parsed;
  }
  SendOptions& send = settings.send;
  ReadNumber(platform, path, "KNIFEOFFSET", 0, 10, send.knifeOffsetMm);
  ReadNumber(platform, path, "OVERCUT", 0, 100, send.overcutMm);
  ReadSwitch(platform, path, "TURNKNIFE", send.turnKnife);
  ReadSwitch(platform, path, "ROTATE", send.rotate);
  ReadSwitch(platform, path, "ADVANCE", send.advance);
  ReadNumber(platform, path, "XUNITS", 1, 100000, send.unitsPerInchX);
  ReadNumber(platform, path, "YUNITS", 1, 100000, send.unitsPerInchY);
  return settings;
}

bool SaveSenderSettings(Platform& platform, const std::string& path,
                        const SenderSettings& settings) {
  const SendOptions& send = settings.send;
  const std::pair<const char*, std::string> values[] = {
      {"PORT", settings.port},
      {"BAUD", DecimalText(settings.line.baud)},
      {"FLOW", std::string(FlowText(settings.line.flow))},
      {"KNIFEOFFSET", FractionText(send.knifeOffsetMm)},
      {"OVERCUT", FractionText(send.overcutMm)},
      {"TURNKNIFE", send.turnKnife ? "1" : "0"},
      {"ROTATE", send.rotate ? "1" : "0"},
      {"ADVANCE", send.advance ? "1" : "0"},
      {"XUNITS", FractionText(send.unitsPerInchX)},
      {"YUNITS", FractionText(send.unitsPerInchY)},
  };
  bool all = true;
  for (const auto& [key, value] : values) {
    // Goes on after a failed write, so false can mean that some keys are new and others still old.
    if (!platform.WriteProfileValue(kSettingsSection, key, value, path)) all = false;
  }
  return all;
}

}  // namespace kerfline::sender
