// The send window's controls set and read by id, and its message boxes: the Win32 side a view of the send dialog is made of.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"

namespace kerfline::senddialog {

// Texts are UTF-8 on our side and UTF-16 in the controls. Each call works on the control of
// that id in dialog; an id the dialog has not is no work (the readers give empty, false, -1).
class DialogControls {
 public:
  explicit DialogControls(HWND dialog) : dialog_(dialog) {}
  HWND Dialog() const noexcept { return dialog_; }

  void SetText(int id, std::string_view text) const;
  std::string Text(int id) const;
  // Check boxes.
  void SetChecked(int id, bool checked) const;
  bool Checked(int id) const;
  void SetEnabled(int id, bool enabled) const;
  bool Enabled(int id) const;
  // Shown or hidden without taking the focus or the activation.
  void SetVisible(int id, bool visible) const;
  bool Visible(int id) const;

  // An IP address control's address, dotted ("192.168.1.20"); empty clears it, as does text
  // that is not four numbers from 0 to 255. Address gives empty while no field is filled.
  void SetAddress(int id, std::string_view dotted) const;
  std::string Address(int id) const;

  // A drop-down list's items, in place of those it had, and the one chosen: an index into
  // choices, or -1 for none. A sorted list (the port lists) puts them in its own order; the
  // chosen one is found by its text.
  void SetChoices(int id, const std::vector<std::string>& choices, int chosen) const;
  // The items as the list shows them, and the chosen one's text (empty: none).
  std::vector<std::string> Choices(int id) const;
  std::string ChosenText(int id) const;

  // The progress bar 1034 (0 to 100) and the text 1033 above it.
  void SetProgress(int percent) const;
  int Progress() const;
  void SetProgressText(std::string_view text) const;

  // Modal over the dialog: Yes or No, with a question icon (message 102 before each strip).
  bool AskYesNo(std::string_view text, std::string_view caption) const;
  // Modal over the dialog: OK, with the icon asked for.
  void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) const;

 private:
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  HWND dialog_;
};

}  // namespace kerfline::senddialog
