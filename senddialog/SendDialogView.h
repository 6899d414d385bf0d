// The send window as the presenter sees it: its controls set by id, the preview drawn, questions asked, messages shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Messages.h"
#include "sender/PreviewScene.h"

namespace kerfline::senddialog {

// The TCP/IP settings as dialog 132 shows them: its IP address control and its port list.
struct TcpSettings {
  std::string address;  // dotted, as the IP address control gives it: "192.168.1.20"
  std::string port;     // the port list's item: digits, or "" for its empty item
};

// What dialog 132 opens with: the window's address and port, and the items of its port list
// (its own empty item first, then the ports cutters on a network commonly take a job on).
struct TcpSettingsQuestion {
  TcpSettings current;
  std::vector<std::string> ports;
};

// Dialog 102 and its boxes, driven by SendDialog on the window's thread only. Every control is
// named by its child-window id (SendDialogControls.h). The presenter calls a setter only when
// the value changes, so a view may pass its own change notifications straight back (an edit's
// EN_CHANGE after SetText carries the text just set and changes nothing).
class SendDialogView {
 public:
  virtual ~SendDialogView() = default;

  // An edit's or a label's text, the IP address control's dotted address.
  virtual void SetText(int control, const std::string& text) = 0;
  // A check box.
  virtual void SetChecked(int control, bool checked) = 0;
  // Greyed (false) or live.
  virtual void SetEnabled(int control, bool enabled) = 0;
  virtual void SetVisible(int control, bool visible) = 0;
  // A drop-down list's items and the one selected, by text ("" selects none). A list the dialog
  // sorts (CBS_SORT) may show them in its own order: selections go both ways by text.
  virtual void SetChoices(int control, const std::vector<std::string>& items,
                          const std::string& selected) = 0;
  // The progress bar (1034): bytes sent of the job's total; total 0 empties it.
  virtual void ShowProgress(uint64_t sent, uint64_t total) = 0;
  // The preview frame (1000) draws this scene, fitted to the frame, until the next one.
  virtual void ShowScene(const sender::PreviewScene& scene) = 0;
  // A modal Yes/No box over the window; true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Dialog 132, modal: the settings the user confirmed with OK, nothing after Cancel.
  virtual std::optional<TcpSettings> AskTcpSettings(const TcpSettingsQuestion& question) = 0;
  // A modal message box with one OK button.
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
  // Ends the dialog. Nothing of the presenter is called after it but its destructor.
  virtual void Close() = 0;
};

}  // namespace kerfline::senddialog
