// The send window's behaviour without a window: its controls' state, the rules between them, and the send run part by part off the window's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/WorkFolderJob.h"
#include "platform/Platform.h"
#include "senddialog/SendDialogView.h"
#include "senddialog/SendWorker.h"
#include "sender/PreviewScene.h"
#include "sender/SendSession.h"

namespace kerfline::senddialog {

// The Port Type list's items (1036), as the dialog shows them.
inline constexpr const char* kSerialType = "Serial";
inline constexpr const char* kTcpType = "TCP/IP";
inline constexpr const char* kFileType = "File";

// The Baud Rate list's items (1002); a saved rate not among them is added in its place.
inline constexpr uint32_t kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The Sequent Control list's items (1031): the flow control of a serial line.
inline constexpr const char* kFlowNone = "None";
inline constexpr const char* kFlowXonXoff = "XON/XOFF";
inline constexpr const char* kFlowRtsCts = "RTS/CTS";

// The port list of dialog 132 after its own empty item: raw printing ports, on which cutters on
// a network take a job.
inline constexpr const char* kCommonTcpPorts[] = {"9100", "9101", "9102"};

// What a box turned on starts from when Config.ini holds none: a common drag blade's offset,
// and an overcut that closes a cut.
inline constexpr double kStartKnifeOffsetMm = 0.25;
inline constexpr double kStartOvercutMm = 1.0;
// One click of the up-down controls (1007, 1008), in hundredths of a millimetre.
inline constexpr int kKnifeOffsetStep = 5;
inline constexpr int kOvercutStep = 10;

struct SendDialogSetup {
  // Config.ini and the work folder's files; SystemPlatform() when unset.
  Platform* platform = nullptr;
  std::string workFolder;
  // Bladesend.exe sends the single job, Kerfline-Multi.exe the strips.
  JobChoice choice = JobChoice::kSingle;
  // The serial ports to offer (Refresh Port asks again); ListSerialPorts when unset.
  std::function<std::vector<std::string>()> listPorts;
  // Opens the line on the send's own thread once the job is planned; the session's Connect
  // when unset. A failure throws as Connect does (SenderError 103).
  std::function<void(sender::SendSession&, sender::CancelToken&)> openLine;
};

// The presenter of dialog 102. The view calls the event functions below on the window's thread,
// with the value each control now holds; the presenter keeps every control's state and sets
// the view's controls where it changed. A send plans, opens the line, sends each part and ends
// on the worker; each of those steps posts its result back, and the question before each strip
// (message 102) is asked on the window's thread between two parts, while no work runs.
class SendDialog {
 public:
  SendDialog(SendDialogSetup setup, SendDialogView& view, SendWorker& worker);
  ~SendDialog();
  SendDialog(const SendDialog&) = delete;
  SendDialog& operator=(const SendDialog&) = delete;

  // WM_INITDIALOG: the session opened on the work folder, its [SENDER] settings shown, the
  // preview drawn. A folder that cannot be sent from is shown as its message (104, 105, 106,
  // or the session's text) and the window closed.
  void Open();

  // An edit's text changed (1005, 1006, 1046, 1048, 1049, 1050).
  void TextChanged(int control, std::string_view text);
  // A check box was clicked (1003, 1004, 1014, 1035, 1051).
  void CheckChanged(int control, bool checked);
  // A drop-down list's selection changed (1001, 1002, 1031, 1036), by the item's text.
  void SelectionChanged(int control, std::string_view item);
  // An up-down control (1007, 1008) was clicked: steps up (> 0) or down (< 0).
  void Spun(int control, int steps);

  // The buttons: Send (1011), Cannel (2; also Esc), Refresh Port (1009), TCP/IP Setting (1038).
  void Send();
  void Cannel();
  void RefreshPort();
  void TcpIpSetting();
  // The window's close box or Alt+F4: closes now, or during a send cancels it and closes once
  // it ended.
  void CloseAsked();

  bool Sending() const { return phase_ == Phase::kSending; }
  bool Closed() const { return phase_ == Phase::kClosed; }
  // Whether Open found a folder that cannot be sent from and closed the window on its message:
  // the program then ends with a code that says so.
  bool OpenFailed() const { return openFailed_; }

 private:
  // A control as the window should hold it.
  struct Control {
    bool visible = true;
    bool enabled = true;
    std::optional<std::string> text;  // set when the text is the presenter's (edits, 1033, 1046)
    std::optional<bool> checked;      // check boxes
    std::optional<std::vector<std::string>> choices;  // drop-down lists
    std::string selected;                             // of choices; "" for none
    bool operator==(const Control&) const = default;
  };
  enum class Phase : uint8_t { kNew, kIdle, kSending, kClosed };
  struct Started;
  struct Ended;

  Control& At(int id) { return controls_[id]; }
  void ShowSettings(const sender::SenderSettings& settings);
  void FillPortList();
  void Arrange();
  void Push();
  void UpdateScene();
  std::optional<sender::SendChoices> WindowChoices(std::string& problem) const;
  sender::SendOptions PreviewOptions() const;
  void ShowFailure(const std::exception& failure);
  void CloseNow();

  void StartSend(std::shared_ptr<Started> started);
  void SendNext(int32_t index);
  void SentOne(int32_t index, sender::SendOutcome outcome);
  void FinishSend();
  void SendEnded(std::shared_ptr<Ended> ended);
  void ShowProgressText(uint64_t sent, uint64_t total);

  SendDialogSetup setup_;
  SendDialogView& view_;
  SendWorker& worker_;
  Phase phase_ = Phase::kNew;
  std::unique_ptr<sender::SendSession> session_;
  bool hasJob_ = false;

  std::map<int, Control> controls_;
  std::map<int, Control> shown_;  // what the view was last given
  std::vector<std::string> serialPorts_;
  std::string serialPort_, filePath_;                // the port each type had last
  std::optional<sender::SendOptions> sceneOptions_;  // of the scene the view shows
  std::pair<uint64_t, uint64_t> progress_{0, 0};
  std::optional<std::pair<uint64_t, uint64_t>> progressShown_;

  // The send under way: its cancel (shared with the work on its thread), the strip refused.
  std::shared_ptr<sender::CancelToken> cancel_;
  std::string stripText_;  // "strip k of N, " while strip k goes
  int32_t refusedStrip_ = 0;
  bool closeAfterSend_ = false;
  bool openFailed_ = false;
};

}  // namespace kerfline::senddialog
