// ExportHpgl and WriteJobHeader: the job file as the host writes it and the header over its start.
#include "jobs/HpglExport.h"

#include "jobs/Names.h"
#include "platform/Files.h"
#include "platform/Numbers.h"
#include "shell/Settings.h"

namespace kerfline {

namespace {

// The host's HPGL export filter, and "the selection" as the range to export.
constexpr int32_t kHpglFilterId = 1281;
constexpr int32_t kExportSelection = 2;
constexpr const char* kFilterSection = "CorelHPGLExport";

std::string FilterSettingsPath(HostApplication& host) {
  const std::string hostSettings = JoinPath(host.userDataFolder(), kHostSettingsFolder);
  return JoinPath(JoinPath(hostSettings, kHostProfileFolder), kFilterSettingsName);
}

}  // namespace

bool ExportHpgl(Program& program, const std::string& path) {
  HostApplication& host = program.Host();
  resetDocumentFrame(host);
  const std::string filterSettings = FilterSettingsPath(host);
  Settings& settings = program.settings;
  settings.WriteIniFileString(kFilterSection, "DLG Plotter Units Per Inch", "1016", filterSettings);
  settings.WriteIniFileString(kFilterSection, "DLG Curve Resolution", "0.0", filterSettings);
  settings.WriteIniFileString(kFilterSection, "DLG Center Origin", "0", filterSettings);

  const auto options = host.newExportOptions();
  options->setOptionFlag(true);
  const auto filter = host.currentDocument()->exportFile(path, kHpglFilterId, kExportSelection,
                                                         options.get(), nullptr);
  filter->putProperty("ScaleFactor", 100.0);
  filter->putProperty("PlotterUnits", int16_t{1016});
  filter->putProperty("CurveResolution", 0.0001);
  filter->putProperty("RemoveHiddenLines", false);
  filter->putProperty("AutomaticWeld", false);
  filter->finish();
  return true;
}

void WriteJobHeader(Program& program, const std::string& path) {
  HostApplication& host = program.Host();
  resetDocumentFrame(host);
  const auto range = host.selectionShape()->childShapes()->allShapes();
  const double width = range->rangeWidth();
  const double height = range->rangeHeight();
  const double positionX = range->positionX();
  const double positionY = range->positionY();

  // The job size is the exact whole number, halves to even, however long the job: a banner
  // beyond 819.1875 mm (32767 units) keeps its true size rather than losing the job.
  const int64_t widthUnits = RoundToInt64(MmToUnits(width));
  const int64_t lengthUnits = RoundToInt64(MmToUnits(height));
  const int64_t x = FloorToInt64(MmToUnits(positionX) + MmToUnits(width));
  const int64_t y = FloorToInt64(MmToUnits(positionY) - MmToUnits(height));

  program.settings.WriteIniString("ADVANCE", "LENGTH", DecimalText(lengthUnits));
  program.settings.WriteIniString("ADVANCE", "WIDTH", DecimalText(widthUnits));

  std::string header = "DB0,0,";
  AppendDecimal(header, x);
  header.push_back(',');
  AppendDecimal(header, y);
  header.append(";\r\n");
  OverwriteAtStart(path, header);
}

}  // namespace kerfline
