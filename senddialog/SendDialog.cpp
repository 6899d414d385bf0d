// The send window's presenter: the settings shown and checked, the controls greyed and shown by the rules, the send driven part by part.
#include "senddialog/SendDialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "glossa/SenderStrings.h"
#include "platform/Numbers.h"
#include "senddialog/SendDialogIds.h"
#include "sender/SenderLock.h"

namespace kerfline::senddialog {

namespace {

using sender::CancelToken;
using sender::PortSpec;
using sender::SendChoices;
using sender::SenderError;
using sender::SendOptions;
using sender::SendOutcome;
using sender::SendSession;

// The controls the user sets, greyed while a send runs.
constexpr int kSettingControls[] = {
    kPortType,        kPort,      kBaudRate, kSequentControl, kRefreshPort,
    kTcpIpSetting,    kIpAddress, kTcpPort,  kKnifeOffset,    kKnifeOffsetValue,
    kKnifeOffsetSpin, kTurnKnife, kOvercut,  kOvercutValue,   kOvercutSpin,
    kAdvance,         kRotate,    kXUnits,   kYUnits};
// Whose text the presenter keeps; every other control keeps the dialog's own caption.
constexpr int kTextControls[] = {kKnifeOffsetValue, kOvercutValue, kXUnits,
                                 kYUnits,           kIpAddress,    kTcpPort};
// The constructor gives each of these a checked state, which is why Arrange and PreviewOptions can
// dereference it without a test. CheckChanged ignores an id that isn't here.
constexpr int kCheckControls[] = {kKnifeOffset, kOvercut, kAdvance, kTurnKnife, kRotate};
// The constructor gives each of these a list of choices, empty at first, so SelectionChanged can
// search it without testing for it. An id missing here has its selections ignored.
constexpr int kListControls[] = {kPortType, kPort, kBaudRate, kSequentControl};
// Hidden in the dialog and shown by no port type: the dialog's extras this sender has no use for.
constexpr int kHiddenExtras[] = {kTcp,
                                 kNo,
                                 kContinuousValue,
                                 kContinuousWork,
                                 kContourOffset,
                                 kContourOffsetX,
                                 kContourOffsetY,
                                 kHelpButton};
// Shown with TCP/IP, each over its serial neighbour's place. The template puts the TCP/IP
// Setting button and the IP address control on the same place (the port list's), so that with
// both shown the control lies over the button and the button cannot be clicked. The button is
// the one shown: its caption says the address, dialog 132 sets it (and the port), and the port
// has its own edit below. The IP address control stays hidden; the address it would hold is the
// presenter's still, what Send checks and the button shows.
constexpr int kTcpControls[] = {kIpAddressLabel, kTcpIpSetting, kTcpPortLabel, kTcpPort};
// Shown for file output as well as for a serial port: with the file type, the port list holds the
// file's path and the baud rate is greyed.
constexpr int kSerialRows[] = {kPortLabel, kPort, kBaudRateLabel, kBaudRate};
// Some ids here stand in kSettingControls too. That does no harm, since the constructor's
// controls_[id] creates an entry once and then finds it again.
constexpr int kOtherControls[] = {kCannel,       kSend,
                                  kPreview,      kProgressBar,
                                  kProgressText, kSequentControlLabel,
                                  kTcpIpSetting, kKnifeOffsetSpin,
                                  kOvercutSpin,  kRefreshPort};
// The TCP/IP Setting button's caption while no address is set.
constexpr const char* kTcpIpSettingCaption = "TCP/IP Setting";

template <typename List>
bool Holds(const List& list, int id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}

// The whole text has to be one finite number once the spaces around it are gone: "0.35 " gives
// 0.35, while "", "12mm" and "0,35" give nothing, because from_chars stops at the first character
// it can't use and knows no locale. It would accept "inf" and "nan", so isfinite turns those away.
std::optional<double> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A millimetre value of an edit: above 0 and up to most.
std::optional<double> Millimetres(std::string_view text, double most) {
  const auto value = Number(text);
  if (!value || *value <= 0 || *value > most) return std::nullopt;
  return value;
}

// Built from the same kUnitsPerInchRange that UnitsPerInch tests, so the range named in a refusal
// follows the range enforced.
std::string UnitsRangeText() {
  return "a number from " + FractionText(sender::kUnitsPerInchRange.least) + " to " +
         FractionText(sender::kUnitsPerInchRange.most);
}

std::optional<double> UnitsPerInch(std::string_view text) {
  const auto value = Number(text);
  if (!value || !sender::kUnitsPerInchRange.Holds(*value)) return std::nullopt;
  return value;
}

// Four numbers from 0 to 255 with dots between, as the IP address control gives them; none is
// all zeros (the control's empty state).
bool IsAddress(std::string_view text) {
  int numbers = 0;
  bool any = false;
  while (true) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() || value > 255 || end - text.data() > 3) {
      return false;
    }
    any = any || value != 0;
    ++numbers;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (text.empty()) break;
    if (text.front() != '.') return false;
    text.remove_prefix(1);
  }
  return numbers == 4 && any;
}

// Unlike Number, this trims no spaces, so " 80" is refused. The range is tested while the value is
// still unsigned: narrowed first, 65536 would turn into 0 and 65537 into 1.
std::optional<uint16_t> TcpPortNumber(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
      value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string FlowItem(sender::Flow flow) {
  switch (flow) {
    case sender::Flow::kNone: return kFlowNone;
    case sender::Flow::kXonXoff: return kFlowXonXoff;
    case sender::Flow::kRtsCts: return kFlowRtsCts;
  }
  return kFlowNone;
}

// The inverse of FlowItem. The two must name the same items, or a flow shown in the list would
// come back from WindowChoices as no flow at all.
std::optional<sender::Flow> FlowOfItem(std::string_view item) {
  if (item == kFlowNone) return sender::Flow::kNone;
  if (item == kFlowXonXoff) return sender::Flow::kXonXoff;
  if (item == kFlowRtsCts) return sender::Flow::kRtsCts;
  return std::nullopt;
}

// The up-down controls step in hundredths of a millimetre, so that the edit shows "0.35", never
// the sum of binary fractions.
std::string Stepped(std::string_view text, int steps, int step, double most) {
  // With a step of 5, "0.35" and two steps up make 35 + 10 = 45, shown as 0.45. Text that holds no
  // number, or none above 0, counts as 0, so one step up gives the step itself. The lower clamp is
  // the step rather than 0, because Millimetres refuses 0. A step must not exceed the most, as
  // clamp needs ordered bounds.
  const auto value = Number(text);
  const int64_t mostHundredths = static_cast<int64_t>(std::lround(most * 100));
  int64_t hundredths = value && *value > 0 ? std::llround(*value * 100) : 0;
  hundredths += static_cast<int64_t>(steps) * step;
  hundredths = std::clamp<int64_t>(hundredths, step, mostHundredths);
  return FractionText(static_cast<double>(hundredths) / 100.0);
}

// UpdateScene skips the drawing when this is true, so an option that changes the preview has to be
// compared here or the picture goes stale. Exact comparison of the doubles is enough: the same
// edit text parses to the same value.
bool SameOptions(const SendOptions& a, const SendOptions& b) {
  return a.rotate == b.rotate && a.overcutMm == b.overcutMm && a.knifeOffsetMm == b.knifeOffsetMm &&
         a.turnKnife == b.turnKnife && a.advance == b.advance &&
         a.unitsPerInchX == b.unitsPerInchX && a.unitsPerInchY == b.unitsPerInchY;
}

// Glossa's message for a failure that has one, else the failure's own text.
std::string FailureText(const std::exception& failure) {
  // The sender's error is tried first because it can carry a message number; 0 means it has none,
  // and its description is used instead.
  if (const auto* sent = dynamic_cast<const SenderError*>(&failure)) {
    if (sent->Message() != 0) return std::string(SenderMessage(sent->Message()));
    return sent->Description();
  }
  if (const auto* run = dynamic_cast<const RunTimeError*>(&failure)) return run->Description();
  return failure.what();
}

// One pair of limits for the spin controls, the preview and the check at Send, so a value reached
// by spinning is not refused later for being too large.
constexpr double kMostKnifeOffsetMm = sender::kKnifeOffsetRangeMm.most;
constexpr double kMostOvercutMm = sender::kLengthRangeMm.most;

}  // namespace

// What the send's first work found: planned and on the line, cancelled, or why not.
struct SendDialog::Started {
  // Filled in by the work and read in StartSend, which is posted after it; the shared pointer
  // keeps it alive between the two. ok is set as the last step of the try block, so it can't be
  // true together with cancelled or a failure text.
  bool ok = false;
  bool cancelled = false;
  std::string failure;
};

// What the send's last work found: the report, and whether the folder holds a job still.
struct SendDialog::Ended {
  // Carried from the work to SendEnded in the same way as Started. Both failure texts can be set
  // at once, since the folder is read again even when End threw.
  sender::SendReport report;
  std::string failure;  // End itself failed
  bool hasJob = false;
  std::string readProblem;  // the folder read again failed otherwise than by holding no job
};

// Callbacks the setup leaves empty get the real system's: its platform, its serial ports, and a
// line opened by the session itself. A caller can replace each one separately.
SendDialog::SendDialog(SendDialogSetup setup, SendDialogView& view, SendWorker& worker)
    : setup_(std::move(setup)), view_(view), worker_(worker) {
  if (!setup_.platform) setup_.platform = &SystemPlatform();
  if (!setup_.listPorts) setup_.listPorts = [] { return sender::ListSerialPorts(); };
  if (!setup_.openLine) {
    setup_.openLine = [](SendSession& session, CancelToken& cancel) { session.Connect(&cancel); };
  }
  // Naming an id is enough to create its entry with default values. Later lookups such as
  // controls_.at(id) throw for an id that is in none of these lists, so a new control has to be
  // added to one.
  const auto add = [this](const auto& ids) {
    for (const int id : ids) controls_[id];
  };
  add(kSettingControls);
  add(kOtherControls);
  add(kSerialRows);
  add(kTcpControls);
  add(kHiddenExtras);
  // Which optionals are set decides what the presenter owns: Push hands on a text, a check or a
  // list of choices only where one is present. These three loops also make the unchecked
  // dereferences elsewhere valid.
  for (const int id : kTextControls) At(id).text = "";
  for (const int id : kCheckControls) At(id).checked = false;
  for (const int id : kListControls) At(id).choices.emplace();
  At(kProgressText).text = "Send data progress";
  At(kTcpIpSetting).text = kTcpIpSettingCaption;
}

SendDialog::~SendDialog() = default;

// Works once, from the new phase. A folder that can't be opened shows its message and closes the
// window; a folder without a job leaves the window open with Send greyed.
void SendDialog::Open() {
  if (phase_ != Phase::kNew) return;
  try {
    session_ = SendSession::OpenWorkFolder(*setup_.platform, setup_.workFolder, setup_.choice);
  } catch (const std::exception& failure) {
    view_.ShowMessage(FailureText(failure), MessageIcon::kWarning);
    openFailed_ = true;
    CloseNow();
    return;
  }
  // Set before Arrange, which greys every setting in any phase but idle. The steps after it depend
  // on their order too: ShowSettings fills the model, Arrange derives what is enabled and visible,
  // and Push hands the result to the view.
  phase_ = Phase::kIdle;
  hasJob_ = session_->PartCount() > 0;
  ShowSettings(session_->Settings());
  Arrange();
  Push();
  UpdateScene();
}

// The saved port text is split by kind into serialPort_, filePath_ or the TCP/IP fields. A text
// that ParsePort can't read leaves the type at serial with no port chosen, and FillPortList then
// takes the first one the system lists.
void SendDialog::ShowSettings(const sender::SenderSettings& settings) {
  const std::optional<PortSpec> port = sender::ParsePort(settings.port);
  std::string type = kSerialType;
  if (port) {
    switch (port->kind) {
      case PortSpec::Kind::kSerial: serialPort_ = port->target; break;
      case PortSpec::Kind::kTcp:
        type = kTcpType;
        At(kIpAddress).text = port->target;
        At(kTcpPort).text = DecimalText(port->tcpPort);
        break;
      case PortSpec::Kind::kFile:
        type = kFileType;
        filePath_ = port->target;
        break;
    }
  }
  // In the order the sorted list shows them.
  At(kPortType).choices = std::vector<std::string>{kFileType, kSerialType, kTcpType};
  // Selected before FillPortList runs, since that reads the type to decide between the file's path
  // and the serial ports.
  At(kPortType).selected = type;
  serialPorts_ = setup_.listPorts();
  FillPortList();

  std::vector<uint32_t> rates(std::begin(kBaudRates), std::end(kBaudRates));
  // A saved rate that is not among the usual ones is put in its place by size, so it can be shown
  // and kept: were the list 9600 and 19200, a saved 14400 would go between them. upper_bound
  // relies on kBaudRates being in ascending order.
  if (std::find(rates.begin(), rates.end(), settings.line.baud) == rates.end()) {
    rates.insert(std::upper_bound(rates.begin(), rates.end(), settings.line.baud),
                 settings.line.baud);
  }
  Control& baud = At(kBaudRate);
  baud.choices.emplace();
  for (const uint32_t rate : rates) baud.choices->push_back(DecimalText(rate));
  baud.selected = DecimalText(settings.line.baud);

  At(kSequentControl).choices = std::vector<std::string>{kFlowNone, kFlowRtsCts, kFlowXonXoff};
  At(kSequentControl).selected = FlowItem(settings.line.flow);

  const SendOptions& send = settings.send;
  // An offset of 0 means off. The edit still gets a start value then, so that ticking the box
  // gives a length Send accepts rather than a 0 it would refuse. Overcut follows the same rule.
  At(kKnifeOffset).checked = send.knifeOffsetMm > 0;
  At(kKnifeOffsetValue).text =
      FractionText(send.knifeOffsetMm > 0 ? send.knifeOffsetMm : kStartKnifeOffsetMm);
  // Unset in Config.ini, the knife turns with a knife offset (SendOptions::turnKnife).
  At(kTurnKnife).checked = send.turnKnife.value_or(send.knifeOffsetMm > 0);
  At(kOvercut).checked = send.overcutMm > 0;
  At(kOvercutValue).text = FractionText(send.overcutMm > 0 ? send.overcutMm : kStartOvercutMm);
  At(kRotate).checked = send.rotate;
  At(kAdvance).checked = send.advance;
  At(kXUnits).text = FractionText(send.unitsPerInchX);
  At(kYUnits).text = FractionText(send.unitsPerInchY);
}

// Rebuilds the port list from the type and the remembered choices, and may choose a port itself.
// It changes the model alone; the caller has to run Arrange and Push.
void SendDialog::FillPortList() {
  Control& list = At(kPort);
  if (At(kPortType).selected == kFileType) {
    list.choices =
        filePath_.empty() ? std::vector<std::string>{} : std::vector<std::string>{filePath_};
    list.selected = filePath_;
    return;
  }
  // Serial, and TCP/IP whose rows hide the list: the system's ports, with the one chosen last
  // even when it is not there now (a cable out), so that a saved choice is never lost unseen.
  list.choices = serialPorts_;
  // With ports A and B present and C remembered, the list becomes A, B, C with C selected. With
  // nothing remembered, the first port becomes the choice; with no ports either, the selection
  // stays empty and Send refuses it.
  if (!serialPort_.empty() &&
      std::find(serialPorts_.begin(), serialPorts_.end(), serialPort_) == serialPorts_.end()) {
    list.choices->push_back(serialPort_);
  }
  if (serialPort_.empty() && !serialPorts_.empty()) serialPort_ = serialPorts_.front();
  list.selected = serialPort_;
}

// Derives what is visible and enabled from the port type, the phase and the two check boxes. It
// keeps no state of its own and does not touch the view, so it can run after any change, with Push
// following.
void SendDialog::Arrange() {
  const std::string& type = At(kPortType).selected;
  const bool tcp = type == kTcpType;
  const bool serial = type == kSerialType;
  for (const int id : kTcpControls) At(id).visible = tcp;
  for (const int id : kSerialRows) At(id).visible = !tcp;
  for (const int id : kHiddenExtras) At(id).visible = false;
  At(kIpAddress).visible = false;
  const std::string& address = *At(kIpAddress).text;
  At(kTcpIpSetting).text = address.empty() ? std::string(kTcpIpSettingCaption) : address;

  const bool idle = phase_ == Phase::kIdle;
  // The general rule comes first and the lines below narrow it for single controls. Moved to the
  // end, this loop would enable the baud rate for TCP/IP and the knife values with their box
  // unticked.
  for (const int id : kSettingControls) At(id).enabled = idle;
  // A value that cannot apply is greyed.
  const bool knife = *At(kKnifeOffset).checked;
  const bool overcut = *At(kOvercut).checked;
  At(kBaudRate).enabled = idle && serial;
  At(kSequentControl).enabled = idle && serial;
  At(kRefreshPort).enabled = idle && serial;
  At(kTcpIpSetting).enabled = idle && tcp;
  At(kKnifeOffsetValue).enabled = idle && knife;
  At(kKnifeOffsetSpin).enabled = idle && knife;
  At(kTurnKnife).enabled = idle && knife;
  At(kOvercutValue).enabled = idle && overcut;
  At(kOvercutSpin).enabled = idle && overcut;
  At(kSend).enabled = idle && hasJob_;
  // Stays enabled during a send, when it cancels instead of closing.
  At(kCannel).enabled = true;
}

// Compares the model with what the view was last given and passes on the differences. A control
// not yet in shown_ has everything it owns sent, which is how the first call sets up the whole
// window.
void SendDialog::Push() {
  for (const auto& [id, now] : controls_) {
    const auto before = shown_.find(id);
    const bool first = before == shown_.end();
    if (!first && before->second == now) continue;
    // The view's own notifications of these changes carry the values just set: they change
    // nothing, since the model holds them already.
    if (now.choices && (first || before->second.choices != now.choices ||
                        before->second.selected != now.selected)) {
      // The selection goes together with its list, so a change in either one sends both.
      view_.SetChoices(id, *now.choices, now.selected);
    }
    if (now.text && (first || before->second.text != now.text)) view_.SetText(id, *now.text);
    if (now.checked && (first || before->second.checked != now.checked)) {
      view_.SetChecked(id, *now.checked);
    }
    if (first || before->second.enabled != now.enabled) view_.SetEnabled(id, now.enabled);
    if (first || before->second.visible != now.visible) view_.SetVisible(id, now.visible);
    shown_[id] = now;
  }
  // Progress is kept outside the controls, so it needs its own record of what was last shown.
  if (progressShown_ != progress_) {
    progressShown_ = progress_;
    view_.ShowProgress(progress_.first, progress_.second);
  }
}

// The lenient reading of the window, for drawing while the user types; WindowChoices is the strict
// one for Send. If the last drawing had an offset of 0.25 and the edit now holds "0.", that reads
// as 0, Millimetres refuses it and 0.25 stays. Before the first drawing, the session's settings
// take that place.
SendOptions SendDialog::PreviewOptions() const {
  SendOptions options = sceneOptions_ ? *sceneOptions_ : session_->Settings().send;
  const auto text = [this](int id) -> const std::string& { return *controls_.at(id).text; };
  const auto checked = [this](int id) { return *controls_.at(id).checked; };
  // An edit that holds no value keeps the one drawn last.
  if (!checked(kKnifeOffset)) {
    options.knifeOffsetMm = 0;
  } else if (const auto mm = Millimetres(text(kKnifeOffsetValue), kMostKnifeOffsetMm)) {
    options.knifeOffsetMm = *mm;
  }
  options.turnKnife = checked(kKnifeOffset) && checked(kTurnKnife);
  if (!checked(kOvercut)) {
    options.overcutMm = 0;
  } else if (const auto mm = Millimetres(text(kOvercutValue), kMostOvercutMm)) {
    options.overcutMm = *mm;
  }
  options.rotate = checked(kRotate);
  options.advance = checked(kAdvance);
  if (const auto x = UnitsPerInch(text(kXUnits))) options.unitsPerInchX = *x;
  if (const auto y = UnitsPerInch(text(kYUnits))) options.unitsPerInchY = *y;
  return options;
}

void SendDialog::UpdateScene() {
  if (!session_) return;
  const SendOptions options = PreviewOptions();
  if (sceneOptions_ && SameOptions(*sceneOptions_, options)) return;
  // Stored before the scene is built, so a job that can't be drawn is not tried again until an
  // option changes. It is also what PreviewOptions falls back on next time.
  sceneOptions_ = options;
  sender::PreviewScene scene;
  if (hasJob_) {
    try {
      scene = sender::BuildPreviewScene(session_->GetJob(), options);
    } catch (const RunTimeError&) {
      // A job beyond the cutter's range is refused at Send with its message; nothing to draw.
      scene = {};
    }
  }
  view_.ShowScene(scene);
}

// Checks the window in a fixed order and stops at the first value it refuses, with the reason in
// problem. Nothing is changed on the way, so after a refusal the session still holds its earlier
// choices and the user can correct the edit.
std::optional<SendChoices> SendDialog::WindowChoices(std::string& problem) const {
  const auto text = [this](int id) -> const std::string& { return *controls_.at(id).text; };
  const auto checked = [this](int id) { return *controls_.at(id).checked; };
  const auto refuse = [&problem](std::string why) {
    problem = std::move(why);
    return std::nullopt;
  };
  SendChoices choices;
  const std::string& type = controls_.at(kPortType).selected;
  const std::string& port = controls_.at(kPort).selected;
  if (type == kTcpType) {
    if (!IsAddress(text(kIpAddress))) {
      return refuse("IPAddress takes four numbers from 0 to 255, as 192.168.1.20, not " +
                    Quoted(text(kIpAddress)));
    }
    const auto number = TcpPortNumber(text(kTcpPort));
    if (!number)
      return refuse("Port takes a number from 1 to 65535, not " + Quoted(text(kTcpPort)));
    choices.port = PortSpec{PortSpec::Kind::kTcp, text(kIpAddress), *number}.Text();
  } else {
    // Empty when the type is serial and no port is known, or when the type is file and no path was
    // saved.
    if (port.empty()) return refuse(std::string(SenderMessage(sender::kUnknownPort)));
    const bool serial = type == kSerialType;
    choices.port =
        PortSpec{serial ? PortSpec::Kind::kSerial : PortSpec::Kind::kFile, port, 0}.Text();
    // A file has no line speed or flow control, so both stay unset for it. The baud text reads
    // back exactly: the items were made from whole numbers in ShowSettings, and SelectionChanged
    // accepts listed items alone.
    if (serial) {
      const auto baud = Number(controls_.at(kBaudRate).selected);
      if (baud) choices.baud = static_cast<uint32_t>(*baud);
      choices.flow = FlowOfItem(controls_.at(kSequentControl).selected);
    }
  }
  if (checked(kKnifeOffset)) {
    const auto mm = Millimetres(text(kKnifeOffsetValue), kMostKnifeOffsetMm);
    if (!mm) {
      return refuse("Knife Offset takes millimetres above 0 and up to " +
                    FractionText(kMostKnifeOffsetMm) + ", not " + Quoted(text(kKnifeOffsetValue)));
    }
    choices.knifeOffsetMm = *mm;
  } else {
    // An unticked box is passed on as 0 whatever its edit holds, so text left in a greyed edit
    // can't block a send. Overcut below does the same.
    choices.knifeOffsetMm = 0;
  }
  choices.turnKnife = checked(kKnifeOffset) && checked(kTurnKnife);
  if (checked(kOvercut)) {
    const auto mm = Millimetres(text(kOvercutValue), kMostOvercutMm);
    if (!mm) {
      return refuse("Overcut takes millimetres above 0 and up to " + FractionText(kMostOvercutMm) +
                    ", not " + Quoted(text(kOvercutValue)));
    }
    choices.overcutMm = *mm;
  } else {
    choices.overcutMm = 0;
  }
  choices.rotate = checked(kRotate);
  choices.advance = checked(kAdvance);
  // The units have no check box, so both edits must hold a valid number for every send, even one
  // that changes nothing else.
  const auto x = UnitsPerInch(text(kXUnits));
  if (!x) {
    return refuse("X Units per Inch takes " + UnitsRangeText() + ", not " + Quoted(text(kXUnits)));
  }
  const auto y = UnitsPerInch(text(kYUnits));
  if (!y) {
    return refuse("Y Units per Inch takes " + UnitsRangeText() + ", not " + Quoted(text(kYUnits)));
  }
  choices.unitsPerInchX = *x;
  choices.unitsPerInchY = *y;
  return choices;
}

void SendDialog::TextChanged(int control, std::string_view text) {
  if (phase_ != Phase::kIdle || !Holds(kTextControls, control)) return;
  Control& edit = At(control);
  // This ends the echo: when Push sets a text and the view reports it back, the model already
  // holds it and nothing more happens.
  if (*edit.text == text) return;
  edit.text = std::string(text);
  Arrange();
  Push();
  UpdateScene();
}

void SendDialog::CheckChanged(int control, bool checked) {
  if (phase_ != Phase::kIdle || !Holds(kCheckControls, control)) return;
  Control& box = At(control);
  if (*box.checked == checked) return;
  box.checked = checked;
  // A tick can enable or grey the value, the spin control and the turn box beside it, so Arrange
  // comes before Push and both changes reach the view together.
  Arrange();
  Push();
  UpdateScene();
}

// An item that is not in the list is ignored, so selected stays something the list can show. The
// preview is not updated, since PreviewOptions reads none of the lists.
void SendDialog::SelectionChanged(int control, std::string_view item) {
  if (phase_ != Phase::kIdle || !Holds(kListControls, control)) return;
  Control& list = At(control);
  if (list.selected == item ||
      std::find(list.choices->begin(), list.choices->end(), item) == list.choices->end()) {
    return;
  }
  list.selected = std::string(item);
  // The serial port and the file path are remembered separately, so switching to the file type and
  // back brings the serial port back. FillPortList reads the new type, which is why the selection
  // is stored above first.
  if (control == kPortType) {
    FillPortList();
  } else if (control == kPort) {
    (At(kPortType).selected == kFileType ? filePath_ : serialPort_) = list.selected;
  }
  Arrange();
  Push();
}

void SendDialog::Spun(int control, int steps) {
  if (phase_ != Phase::kIdle || steps == 0) return;
  const bool knife = control == kKnifeOffsetSpin;
  if (!knife && control != kOvercutSpin) return;
  // Arrange greys a spin control while its box is unticked, so this one test covers the box as
  // well.
  if (!At(control).enabled) return;
  const int edit = knife ? kKnifeOffsetValue : kOvercutValue;
  // Goes through TextChanged as if the user had typed the new value, so the edit, the view and the
  // preview follow by the same path.
  TextChanged(edit, Stepped(*At(edit).text, steps, knife ? kKnifeOffsetStep : kOvercutStep,
                            knife ? kMostKnifeOffsetMm : kMostOvercutMm));
}

void SendDialog::RefreshPort() {
  if (phase_ != Phase::kIdle || At(kPortType).selected != kSerialType) return;
  serialPorts_ = setup_.listPorts();
  // What is not there now goes: the first port there is chosen instead.
  if (std::find(serialPorts_.begin(), serialPorts_.end(), serialPort_) == serialPorts_.end()) {
    // Clearing the remembered port is what lets FillPortList choose the first one present; left
    // set, the missing port would be added to the list again.
    serialPort_.clear();
  }
  FillPortList();
  Arrange();
  Push();
}

void SendDialog::TcpIpSetting() {
  if (phase_ != Phase::kIdle || At(kPortType).selected != kTcpType) return;
  TcpSettingsQuestion question;
  question.current = {*At(kIpAddress).text, *At(kTcpPort).text};
  question.ports.emplace_back();  // dialog 132's own empty item
  for (const char* port : kCommonTcpPorts) question.ports.emplace_back(port);
  // A port in use that is not one of the common ones is added at the end, so the dialog can offer
  // the current value.
  if (!question.current.port.empty() && std::find(question.ports.begin(), question.ports.end(),
                                                  question.current.port) == question.ports.end()) {
    question.ports.push_back(question.current.port);
  }
  const std::optional<TcpSettings> answer = view_.AskTcpSettings(question);
  // The phase is tested again because the window may have been closed while the question was open.
  // The answer is taken as given: address and port are checked at Send, in WindowChoices.
  if (!answer || phase_ != Phase::kIdle) return;
  At(kIpAddress).text = answer->address;
  At(kTcpPort).text = answer->port;
  Arrange();
  Push();
}

// During a send this only asks for the stop. The phase stays at sending until the work has noticed
// the token and StartSend or SendEnded runs, because the session is still in use until then.
void SendDialog::Cannel() {
  if (phase_ == Phase::kSending) {
    cancel_->Cancel();
    At(kProgressText).text = "Cancelling: the command under way is closed and the pen lifted";
    Push();
    return;
  }
  if (phase_ != Phase::kClosed) CloseNow();
}

void SendDialog::CloseAsked() {
  if (phase_ == Phase::kSending) {
    // The work holds a plain pointer to the session, so the window can't close under it. The wish
    // is kept here, and StartSend or SendEnded closes the window once the work is over.
    closeAfterSend_ = true;
    Cannel();
    return;
  }
  if (phase_ != Phase::kClosed) CloseNow();
}

void SendDialog::CloseNow() {
  // Set before the view is told, so a close request the view sends back from Close finds the
  // window closed already and does nothing.
  phase_ = Phase::kClosed;
  // The work folder's lock goes with the window.
  session_.reset();
  view_.Close();
}

// The start of a chain in which each step posts the next: planning and opening the line,
// StartSend, then SendNext and SentOne for each part, FinishSend, and SendEnded. Settings that
// can't be saved bring a warning but do not stop the send, since the session has already taken the
// choices.
void SendDialog::Send() {
  if (phase_ != Phase::kIdle || !hasJob_) return;
  std::string problem;
  const std::optional<SendChoices> choices = WindowChoices(problem);
  if (!choices) {
    view_.ShowMessage(problem, MessageIcon::kWarning);
    return;
  }
  try {
    session_->Choose(*choices);
  } catch (const std::exception& failure) {
    view_.ShowMessage(FailureText(failure), MessageIcon::kWarning);
    return;
  }
  // What this send uses is what the next one, and the other senders, start from.
  if (!session_->SaveSettings(*setup_.platform)) {
    view_.ShowMessage("cannot write " + session_->SettingsPath() + ": the settings are not saved",
                      MessageIcon::kWarning);
  }
  // From here the handlers for edits, boxes and lists return at once, and the session is left to
  // the work.
  phase_ = Phase::kSending;
  // A new token for each send, as the last one may have been cancelled. It is shared with the
  // work, so it lives as long as either side needs it.
  cancel_ = std::make_shared<CancelToken>();
  refusedStrip_ = 0;
  closeAfterSend_ = false;
  progress_ = {0, 0};
  At(kProgressText).text = "Send data progress: planning the job";
  Arrange();
  Push();

  auto started = std::make_shared<Started>();
  worker_.Run([this, session = session_.get(), cancel = cancel_, started] {
    try {
      // Planned before the line is opened, so a job that can't be planned fails without the line
      // being touched.
      session->Plan(cancel.get());
      setup_.openLine(*session, *cancel);
      started->ok = true;
    } catch (const sender::CancelledBeforeSending&) {
      started->cancelled = true;
    } catch (const std::exception& failure) {
      started->failure = FailureText(failure);
    }
    worker_.Post([this, started] { StartSend(started); });
  });
}

// Without a start there is nothing to end: the window goes back to idle with hasJob_ unchanged, so
// the user can try again. A cancelled start leaves the failure text empty and shows no box.
void SendDialog::StartSend(std::shared_ptr<Started> started) {
  if (!started->ok) {
    if (!started->failure.empty()) view_.ShowMessage(started->failure, MessageIcon::kWarning);
    phase_ = Phase::kIdle;
    At(kProgressText).text = started->cancelled ? "Cancelled before anything was sent"
                                                : "Send data progress: nothing was sent";
    Arrange();
    Push();
    if (closeAfterSend_) CloseNow();
    return;
  }
  uint64_t total = 0;
  for (int32_t k = 0; k < session_->PartCount(); ++k) total += session_->Part(k).bytes;
  progress_ = {0, total};
  SendNext(0);
}

// Sends one part and returns; SentOne calls it again with the next index, and an index past the
// last part ends the job. A job with no parts therefore goes straight to FinishSend.
void SendDialog::SendNext(int32_t index) {
  if (index >= session_->PartCount()) {
    FinishSend();
    return;
  }
  if (session_->AsksBeforeEachPart()) {
    // The worker waits meanwhile: no work runs until the answer.
    const bool yes = !cancel_->Cancelled() &&
                     view_.AskYesNo(std::string(SenderMessage(sender::kMarkDetectionFinished)));
    // The token is read again after the question. A cancel that came while the box was open counts
    // as a cancel even if the answer was yes; a refusal is a no without one.
    if (cancel_->Cancelled() || !yes) {
      const bool refused = !cancel_->Cancelled();
      if (refused) refusedStrip_ = session_->Part(index).strip;
      session_->StopBefore(index, refused ? SendOutcome::kRefused : SendOutcome::kCancelled);
      FinishSend();
      return;
    }
  }
  // Emptied for each part, so a job that asks no questions shows no strip. For strip 2 of 5 the
  // line reads "Send data progress: strip 2 of 5, 0 of 1200 bytes", given that total.
  stripText_.clear();
  if (session_->AsksBeforeEachPart()) {
    const sender::PartInfo strip = session_->Part(index);
    stripText_ =
        "strip " + DecimalText(strip.strip) + " of " + DecimalText(strip.stripCount) + ", ";
  }
  ShowProgressText(progress_.first, progress_.second);
  Push();
  worker_.Run([this, session = session_.get(), cancel = cancel_, index] {
    // No real step is -1, so the first report gets through even at 0 bytes.
    int lastPermille = -1;
    // A step for each thousandth: the window redraws no faster than the user can see.
    const sender::SendProgress progress = [&](uint64_t sent, uint64_t total) {
      // 1234 of 50000 bytes make 1234000 / 50000 = 24 thousandths, and further reports are dropped
      // until 25. The last report passes even if its step was shown before, so the line ends on
      // the full count. A total of 0 counts as finished, which avoids dividing by it.
      const int permille = total == 0 ? 1000 : static_cast<int>(sent * 1000 / total);
      if (permille == lastPermille && sent != total) return;
      lastPermille = permille;
      worker_.Post([this, sent, total] {
        // The post may run after the send has ended; by then the progress line holds the result
        // and must not be overwritten.
        if (phase_ != Phase::kSending) return;
        progress_ = {sent, total};
        ShowProgressText(sent, total);
        Push();
      });
    };
    SendOutcome outcome = SendOutcome::kFailed;
    try {
      outcome = session->SendPart(index, *cancel, progress);
    } catch (const std::exception&) {
      // SendPart keeps a line's failure for End; anything else ends the job as failed.
    }
    worker_.Post([this, index, outcome] { SentOne(index, outcome); });
  });
}

// Any outcome but sent stops the parts that follow. The outcome is not handed on, since SendEnded
// takes it from the report that End gives.
void SendDialog::SentOne(int32_t index, SendOutcome outcome) {
  if (outcome == SendOutcome::kSent) {
    SendNext(index + 1);
  } else {
    FinishSend();
  }
}

void SendDialog::ShowProgressText(uint64_t sent, uint64_t total) {
  // The session is the work's meanwhile: the strip's words were taken before it began.
  std::string text = "Send data progress: " + stripText_;
  text += DecimalText(static_cast<int64_t>(sent)) + " of " +
          DecimalText(static_cast<int64_t>(total)) + " bytes";
  At(kProgressText).text = std::move(text);
}

// Every send that got as far as StartSend's success ends here, whether finished, refused,
// cancelled or failed, so End runs once for each.
void SendDialog::FinishSend() {
  auto ended = std::make_shared<Ended>();
  worker_.Run([this, session = session_.get(), cancel = cancel_, ended] {
    try {
      ended->report = session->End(false, cancel.get());
    } catch (const std::exception& failure) {
      ended->failure = FailureText(failure);
    }
    // What is left for the next send: a strip job goes on at its first strip still there.
    try {
      session->ReadJobAgain(*setup_.platform);
      ended->hasJob = session->PartCount() > 0;
    } catch (const SenderError& failure) {
      // An empty folder is the normal end of a job sent in full, so it brings no message. hasJob
      // keeps its false, and Send is greyed.
      if (failure.Message() != sender::kNoPltFile) ended->readProblem = FailureText(failure);
    } catch (const std::exception& failure) {
      ended->readProblem = FailureText(failure);
    }
    worker_.Post([this, ended] { SendEnded(ended); });
  });
}

void SendDialog::SendEnded(std::shared_ptr<Ended> ended) {
  const sender::SendReport& report = ended->report;
  std::string text;
  switch (report.outcome) {
    case SendOutcome::kSent:
      text = "Sent " + DecimalText(static_cast<int64_t>(report.bytesSent)) + " of " +
             DecimalText(static_cast<int64_t>(report.bytesTotal)) + " bytes";
      break;
    case SendOutcome::kCancelled:
      text = "Cancelled: the command under way was closed and the pen lifted";
      break;
    case SendOutcome::kRefused:
      text = "Strip " + DecimalText(refusedStrip_) +
             " not sent: it and the strips after it stay for a later send";
      break;
    case SendOutcome::kFailed: text = "Send failed: nothing more was sent"; break;
  }
  if (report.outcome == SendOutcome::kFailed) {
    view_.ShowMessage(report.failure ? report.failure->Description() : "the send failed",
                      MessageIcon::kWarning);
  }
  // Tested apart from the outcome, because the pen can be left down after a cancel as well as
  // after a failure.
  if (!report.penLifted) {
    view_.ShowMessage("The line did not take the pen-up and was closed: lift the knife by hand",
                      MessageIcon::kWarning);
  }
  if (!ended->failure.empty()) view_.ShowMessage(ended->failure, MessageIcon::kWarning);
  if (!ended->readProblem.empty()) view_.ShowMessage(ended->readProblem, MessageIcon::kWarning);

  // Left until the boxes above are answered: while they are open the phase is still sending, so a
  // second Send does nothing and a close request is kept for the last line.
  phase_ = Phase::kIdle;
  hasJob_ = ended->hasJob;
  At(kProgressText).text = std::move(text);
  Arrange();
  Push();
  // The job is what is left of it now.
  sceneOptions_.reset();
  // With sceneOptions_ empty the comparison in UpdateScene can't skip the drawing, so the parts
  // already sent leave the preview although no option changed.
  UpdateScene();
  if (closeAfterSend_) CloseNow();
}

}  // namespace kerfline::senddialog
