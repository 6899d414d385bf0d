// Setting and reading the send window's controls by id with the standard control messages; its Yes/No and plain message boxes.
#include "senddialog/win32/DialogControls.h"

#include <commctrl.h>

#include <algorithm>
#include <charconv>

#include "platform/win32/Win32Window.h"
#include "senddialog/SendDialogIds.h"

namespace kerfline::senddialog {

// An edit control sends its EN_CHANGE to the dialog from inside SetWindowTextW, so the dialog's
// handler for it runs before this call returns.
void DialogControls::SetText(int id, std::string_view text) const {
  if (HWND item = Item(id)) SetWindowTextW(item, win32::Widen(text).c_str());
}

std::string DialogControls::Text(int id) const {
  HWND item = Item(id);
  if (!item) return {};
  // One character more than the reported length, for the terminator GetWindowTextW writes. That
  // length may be larger than the real one, so the text is then cut to the count actually copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  return win32::Narrow(text);
}

void DialogControls::SetChecked(int id, bool checked) const {
  if (HWND item = Item(id)) {
    SendMessageW(item, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

bool DialogControls::Checked(int id) const {
  HWND item = Item(id);
  // A box in the indeterminate state counts as not checked.
  return item && SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void DialogControls::SetEnabled(int id, bool enabled) const {
  if (HWND item = Item(id)) EnableWindow(item, enabled ? TRUE : FALSE);
}

bool DialogControls::Enabled(int id) const {
  HWND item = Item(id);
  return item && IsWindowEnabled(item);
}

void DialogControls::SetVisible(int id, bool visible) const {
  if (HWND item = Item(id)) ShowWindow(item, visible ? SW_SHOWNA : SW_HIDE);
}

bool DialogControls::Visible(int id) const {
  HWND item = Item(id);
  // The control's own flag: a control of a dialog not yet shown still says what it will be.
  return item && (GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

void DialogControls::SetAddress(int id, std::string_view dotted) const {
  HWND item = Item(id);
  if (!item) return;
  unsigned fields[4] = {};
  std::string_view rest = dotted;
  bool valid = true;
  for (int k = 0; k < 4 && valid; ++k) {
    if (k > 0) {
      valid = !rest.empty() && rest.front() == '.';
      if (!valid) break;
      rest.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), fields[k]);
    // The length test refuses what the value test lets through: "0001" is 1 but has four digits.
    // "256" fails by its value, and a sign or a space fails because from_chars takes neither for
    // an unsigned number.
    valid =
        error == std::errc() && end != rest.data() && end - rest.data() <= 3 && fields[k] <= 255;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  }
  // Text left after the fourth number, as in "1.2.3.4.5", also makes the address invalid.
  if (!valid || !rest.empty()) {
    SendMessageW(item, IPM_CLEARADDRESS, 0, 0);
    return;
  }
  SendMessageW(item, IPM_SETADDRESS, 0,
               static_cast<LPARAM>(MAKEIPADDRESS(fields[0], fields[1], fields[2], fields[3])));
}

std::string DialogControls::Address(int id) const {
  HWND item = Item(id);
  DWORD address = 0;
  // The message returns how many fields are filled, so only a wholly blank control gives empty
  // text; a partly filled one still gives four numbers.
  if (!item || SendMessageW(item, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)) == 0) {
    return {};
  }
  return std::to_string(FIRST_IPADDRESS(address)) + "." +
         std::to_string(SECOND_IPADDRESS(address)) + "." +
         std::to_string(THIRD_IPADDRESS(address)) + "." + std::to_string(FOURTH_IPADDRESS(address));
}

void DialogControls::SetChoices(int id, const std::vector<std::string>& choices, int chosen) const {
  HWND item = Item(id);
  if (!item) return;
  SendMessageW(item, CB_RESETCONTENT, 0, 0);
  for (const std::string& choice : choices) {
    const std::wstring text = win32::Widen(choice);
    SendMessageW(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  LRESULT at = CB_ERR;
  // Checked before choices is indexed; an index out of range leaves at as CB_ERR, and so nothing
  // selected.
  if (chosen >= 0 && static_cast<size_t>(chosen) < choices.size()) {
    const std::wstring text = win32::Widen(choices[static_cast<size_t>(chosen)]);
    // The position in the list can differ from chosen: with "COM3", "COM1" and chosen 0, a sorted
    // list has "COM3" at 1. The -1 starts the search at the first item, and case is ignored.
    at = SendMessageW(item, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(text.c_str()));
  }
  // An index of -1 clears the selection. CB_SETCURSEL sends the dialog no CBN_SELCHANGE.
  SendMessageW(item, CB_SETCURSEL, at == CB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(at),
               0);
}

namespace {

std::string ItemText(HWND list, LRESULT index) {
  const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // Must come before the buffer is sized, since CB_ERR is -1 and would leave no room even for the
  // terminator.
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == CB_ERR ? 0 : static_cast<size_t>(got));
  return win32::Narrow(text);
}

}  // namespace

std::vector<std::string> DialogControls::Choices(int id) const {
  std::vector<std::string> choices;
  HWND item = Item(id);
  if (!item) return choices;
  const LRESULT count = SendMessageW(item, CB_GETCOUNT, 0, 0);
  // A count of CB_ERR is negative, so the loop then adds nothing.
  for (LRESULT index = 0; index < count; ++index) choices.push_back(ItemText(item, index));
  return choices;
}

std::string DialogControls::ChosenText(int id) const {
  HWND item = Item(id);
  if (!item) return {};
  const LRESULT chosen = SendMessageW(item, CB_GETCURSEL, 0, 0);
  return chosen == CB_ERR ? std::string() : ItemText(item, chosen);
}

void DialogControls::SetProgress(int percent) const {
  HWND bar = Item(kProgressBar);
  if (!bar) return;
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  // Clamped while still signed: -5 becomes 0 and 130 becomes 100.
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(std::clamp(percent, 0, 100)), 0);
}

int DialogControls::Progress() const {
  HWND bar = Item(kProgressBar);
  return bar ? static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)) : -1;
}

void DialogControls::SetProgressText(std::string_view text) const { SetText(kProgressText, text); }

bool DialogControls::AskYesNo(std::string_view text, std::string_view caption) const {
  // Only IDYES is true, so a box that could not be shown counts as No. While it is open its own
  // message loop still dispatches messages posted to this thread's windows.
  return MessageBoxW(dialog_, win32::Widen(text).c_str(), win32::Widen(caption).c_str(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void DialogControls::ShowMessage(std::string_view text, std::string_view caption,
                                 MessageIcon icon) const {
  // Only kWarning gets an icon; any other value shows a plain box.
  MessageBoxW(dialog_, win32::Widen(text).c_str(), win32::Widen(caption).c_str(),
              MB_OK | (icon == MessageIcon::kWarning ? MB_ICONEXCLAMATION : 0));
}

}  // namespace kerfline::senddialog
