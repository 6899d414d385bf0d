// Dialog 102 made from Glossa.dll by number and kept running: its controls bound, the About item, the preview frame painted, dialogs 100 and 132 opened over it.
#include "senddialog/win32/SendDialogWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/win32/Win32Failure.h"
#include "platform/win32/Win32Window.h"
#include "senddialog/win32/DialogControls.h"
#include "senddialog/win32/ScenePainter.h"

namespace kerfline::senddialog {

namespace {

// SetWindowSubclass and RemoveWindowSubclass find the hook by procedure and id together, so both
// calls have to pass this same value.
constexpr UINT_PTR kPreviewSubclass = 1;

// The 16-bit list messages a record may hold, and what they are today.
constexpr uint16_t kOldListAddString = 0x0401;
constexpr uint16_t kOldComboAddString = 0x0403;

// What dialog 132's procedure is told: where its record is, and how it ends.
struct TcpIpStart {
  // TcpIpProc reads this struct only during WM_INITDIALOG, so it may sit on the opener's stack
  // even for a modeless dialog. Just the answer pointer is kept longer, and its target must last
  // until the dialog ends.
  HINSTANCE module;
  bool modal;
  const TcpSettingsQuestion* question = nullptr;  // fills the controls when given
  std::optional<TcpSettings>* answer = nullptr;   // what OK confirmed, when given
};

// The range the up-downs are given: not inverted (the controls' own default is), so that the up
// arrow is a step up; their position is never the value and never reaches an end.
constexpr int kSpinRange = 100;

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      break;
    default: break;
  }
  return FALSE;
}

// Serves the modal and the modeless dialog 132 alike. DWLP_USER carries the difference from
// WM_INITDIALOG to the closing messages: 0 means modeless, 1 modal with no answer wanted, anything
// else is the address that OK writes its answer to.
INT_PTR CALLBACK TcpIpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto& start = *reinterpret_cast<const TcpIpStart*>(lParam);
      // 0 for a modeless one; a modal one keeps where OK's answer goes, or 1 for nowhere.
      const LONG_PTR user = !start.modal   ? 0
                            : start.answer ? reinterpret_cast<LONG_PTR>(start.answer)
                                           : 1;
      SetWindowLongPtrW(window, DWLP_USER, user);
      // Comes before the question's values: run after SetChoices, the record's item would be added
      // to the question's ports instead of being replaced by them.
      ApplyDialogInit(window, start.module, kTcpIpDialog);
      if (start.question) {
        const DialogControls controls(window);
        const auto& ports = start.question->ports;
        // The list is given an index, not a text: with ports 9100 and 8080 and a current port of
        // 8080 it gets 1, and a current port that is not in the list gives -1, no selection.
        const auto at = std::find(ports.begin(), ports.end(), start.question->current.port);
        controls.SetChoices(kTcpIpPort, ports,
                            at == ports.end() ? -1 : static_cast<int>(at - ports.begin()));
        controls.SetAddress(kTcpIpAddress, start.question->current.address);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      INT_PTR result = 0;
      // The template's own buttons and the dialog manager's ids both count, since Enter and Esc
      // can arrive as IDOK and IDCANCEL whatever the buttons are numbered.
      if (id == kTcpIpOk || id == IDOK) result = IDOK;
      if (id == kTcpIpCancel || id == IDCANCEL) result = IDCANCEL;
      if (result == 0) break;
      const LONG_PTR user = GetWindowLongPtrW(window, DWLP_USER);
      if (result == IDOK && user > 1) {
        // The controls are read before EndDialog, because they no longer exist once
        // DialogBoxParamW has returned to the caller waiting for the answer.
        const DialogControls controls(window);
        *reinterpret_cast<std::optional<TcpSettings>*>(user) =
            TcpSettings{controls.Address(kTcpIpAddress), controls.ChosenText(kTcpIpPort)};
      }
      // Each kind needs its own ending: EndDialog would only hide a modeless dialog and leave its
      // window alive, while a modal one must end through it to hand back its result.
      if (GetWindowLongPtrW(window, DWLP_USER) != 0) {
        EndDialog(window, result);
      } else {
        DestroyWindow(window);
      }
      return TRUE;
    }
    case WM_CLOSE:
      // The close box of a modeless one, which the dialog manager does not end by itself.
      if (GetWindowLongPtrW(window, DWLP_USER) == 0) DestroyWindow(window);
      // For a modal dialog FALSE leaves the close to the dialog manager, which turns it into
      // IDCANCEL and so into the WM_COMMAND case above.
      return FALSE;
    default: break;
  }
  return FALSE;
}

}  // namespace

void RegisterDialogClasses() {
  // The static's initialiser runs once in the process, however many dialogs are opened, so every
  // opener can simply call this function first.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS |
                                                     ICC_PROGRESS_CLASS | ICC_INTERNET_CLASSES};
    return InitCommonControlsEx(&classes) != FALSE;
  }();
  // Without them dialog 102 cannot be made, which is reported where it fails.
  static_cast<void>(registered);
}

bool ApplyDialogInit(HWND dialog, HINSTANCE module, int number) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(number), MAKEINTRESOURCEW(kDialogInitType));
  if (!found) return true;
  // The bytes belong to the loaded module and are not freed here. A failed LoadResource gives
  // null, which LockResource passes on to the test below.
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  const size_t size = SizeofResource(module, found);
  if (!bytes) return false;
  size_t at = 0;
  bool whole = true;
  const auto word = [&]() -> uint16_t {
    // A read past the end returns 0 and leaves whole false for good, so a caller can read several
    // words in a row and test once afterwards.
    if (at + 2 > size) {
      whole = false;
      return 0;
    }
    // Low byte first and built byte by byte, so an odd offset does no harm: the bytes 03 04 give
    // 0x0403.
    const uint16_t value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    at += 2;
    return value;
  };
  // Each entry: the control, the message, the data's length in 32 bits, the data; a zero
  // control ends the record.
  for (uint16_t control = word(); whole && control != 0; control = word()) {
    const uint16_t message = word();
    uint32_t length = word();
    length |= static_cast<uint32_t>(word()) << 16;
    // An entry is 8 bytes of header and then its data, so a length of 1 makes 9 bytes in all. The
    // length is compared with what is left, because at never passes size and the subtraction
    // cannot wrap, whereas at + length could in 32 bits. Entries already sent stay applied when
    // this returns false.
    if (!whole || length > size - at) return false;
    const auto* data = reinterpret_cast<const char*>(bytes + at);
    at += length;
    UINT today = message;
    if (message == kOldListAddString) today = LB_ADDSTRING;
    if (message == kOldComboAddString) today = CB_ADDSTRING;
    // The ANSI call is deliberate in effect: the record's text is 8-bit, and Windows converts it
    // for the control.
    SendDlgItemMessageA(dialog, control, today, 0, reinterpret_cast<LPARAM>(data));
  }
  // A record that stops without its closing zero word also ends here with false, though all its
  // entries were sent.
  return whole;
}

SendDialogWindow::SendDialogWindow(const GlossaLibrary& glossa, HWND owner) : glossa_(glossa) {
  RegisterDialogClasses();
  // The pointer to this object reaches DialogProc with WM_INITDIALOG, before this call returns. No
  // handlers are set yet, so notifications raised while the window is being prepared go nowhere.
  HWND made = CreateDialogParamW(glossa_.Instance(), MAKEINTRESOURCEW(kSendDialog), owner,
                                 &SendDialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  if (!made) win32::ThrowLastWin32Error("CreateDialogParamW");
  window_ = made;
  try {
    BindControls();
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the window has to be destroyed
    // here. Its WM_DESTROY still finds a usable object and clears window_.
    DestroyWindow(made);
    throw;
  }
  PrepareSpins();
  AddAboutItem();
  // Loaded without LR_SHARED, so this object owns the icon and the destructor frees it. When
  // loading fails the window just goes without it.
  icon_ = static_cast<HICON>(LoadImageW(glossa_.Instance(), MAKEINTRESOURCEW(kProgramIcon),
                                        IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  if (icon_) {
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  SetWindowSubclass(Control(kPreview), &SendDialogWindow::PreviewProc, kPreviewSubclass,
                    reinterpret_cast<DWORD_PTR>(this));
}

SendDialogWindow::~SendDialogWindow() {
  // The window goes before the icon it shows. WM_DESTROY arrives during this call, so a destroyed
  // handler that is still set runs from inside the destructor.
  if (window_) DestroyWindow(window_);
  if (icon_) DestroyIcon(icon_);
}

void SendDialogWindow::BindControls() {
  for (size_t index = 0; index < kSendDialogControls.size(); ++index) {
    HWND control = GetDlgItem(window_, kSendDialogControls[index]);
    if (!control) {
      // The error is taken first, since building the message below could overwrite the thread's
      // last error.
      const win32::Win32Failure failure = win32::LastWin32Error("GetDlgItem");
      throw win32::Win32Failure{"GetDlgItem " + std::to_string(kSendDialogControls[index]) +
                                    " of dialog " + std::to_string(kSendDialog),
                                failure.code, failure.text}
          .AsRunTimeError();
    }
    controls_[index] = control;
  }
}

void SendDialogWindow::PrepareSpins() {
  for (const int id : {kKnifeOffsetSpin, kOvercutSpin}) {
    SendMessageW(Control(id), UDM_SETRANGE32, 0, kSpinRange);
    // Starting at 50 of 0 to 100 leaves room for a step either way, and since WM_NOTIFY refuses
    // the position change while a spun handler is set, it stays there.
    SendMessageW(Control(id), UDM_SETPOS32, 0, kSpinRange / 2);
  }
}

HWND SendDialogWindow::Control(int id) const noexcept {
  // The position in kSendDialogControls is also the position in controls_, as BindControls filled
  // it. After WM_DESTROY the array is cleared, so bound ids give nullptr too.
  const auto* found = std::find(kSendDialogControls.begin(), kSendDialogControls.end(), id);
  if (found == kSendDialogControls.end()) return nullptr;
  return controls_[static_cast<size_t>(found - kSendDialogControls.begin())];
}

void SendDialogWindow::AddAboutItem() {
  // FALSE asks for this window's own copy of the system menu, which can be changed without
  // touching other windows.
  HMENU menu = GetSystemMenu(window_, FALSE);
  if (!menu) return;  // a window without one has nowhere to put it
  const std::wstring text = glossa_.String(kAboutMenuString);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kAboutCommand, text.c_str());
}

void SendDialogWindow::SetPreviewScene(std::optional<sender::PreviewScene> scene) {
  scene_ = std::move(scene);
  // Nothing is drawn here: the frame is only marked, and PreviewProc paints the new scene, or
  // leaves the static to draw itself when there is none.
  if (HWND frame = Control(kPreview)) InvalidateRect(frame, nullptr, TRUE);
}

void SendDialogWindow::ShowAbout() {
  DialogBoxParamW(glossa_.Instance(), MAKEINTRESOURCEW(kAboutDialog), window_, AboutProc, 0);
}

INT_PTR SendDialogWindow::RunTcpIpSettings() {
  // The namespace is needed: the bare name would find this member, not the free function.
  return senddialog::RunTcpIpSettings(glossa_, window_);
}

std::optional<TcpSettings> SendDialogWindow::AskTcpIpSettings(const TcpSettingsQuestion& question) {
  return senddialog::AskTcpIpSettings(glossa_, window_, question);
}

int SendDialogWindow::RunMessageLoop() {
  MSG message;
  // No quit message is needed to end the loop: WM_DESTROY clears window_ during some dispatch, and
  // the test here then lets it return 0.
  while (window_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // Asked to quit (or the queue broke): the window goes with the program.
      Close();
      return got == 0 ? static_cast<int>(message.wParam) : 1;
    }
    // A message handled here, such as Tab or Esc, has already been dispatched, so it must not be
    // dispatched again below.
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

void SendDialogWindow::Close() {
  // window_ is cleared by WM_DESTROY, not here, so a second call does nothing.
  if (window_) DestroyWindow(window_);
}

void SendDialogWindow::RequestClose() {
  if (handlers_.close) {
    handlers_.close();
  } else {
    Close();
  }
}

INT_PTR CALLBACK SendDialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
  auto* self = reinterpret_cast<SendDialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  // Some messages arrive before WM_INITDIALOG, when no object is stored yet; they are left to the
  // dialog manager.
  if (!self) return FALSE;
  if (message == WM_INITDIALOG) {
    self->window_ = window;
    return TRUE;  // the focus goes where the dialog manager puts it
  }
  try {
    return self->HandleMessage(message, wParam, lParam);
  } catch (const std::exception& error) {
    // Nothing may leave a dialog procedure; what a handler failed with is at least shown.
    const std::wstring text = win32::Widen(error.what());
    MessageBoxW(window, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
}

INT_PTR SendDialogWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // This handler hears "Cannel" as well, ahead of the cannel handler below.
      if (handlers_.command) handlers_.command(id, HIWORD(wParam));
      // "Cannel" and Esc both come as IDCANCEL.
      if (id == kCannel) {
        if (handlers_.cannel) {
          handlers_.cannel();
        } else {
          RequestClose();
        }
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code != UDN_DELTAPOS || !handlers_.spun) return FALSE;
      const int id = static_cast<int>(header->idFrom);
      const int steps = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
      // The handle is copied because the handler may close the window, which sets window_ to null;
      // the check afterwards then skips a window that has gone.
      HWND self = window_;
      handlers_.spun(id, steps);
      // The edit holds the value, which the handler stepped: the up-down keeps its position.
      if (self && IsWindow(self)) SetWindowLongPtrW(self, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case kStepMessage:
      if (handlers_.step) handlers_.step();
      return TRUE;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam itself, so they are masked off first: 0xF063
      // compares as 0xF060.
      if ((wParam & 0xFFF0) == kAboutCommand) {
        ShowAbout();
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE: RequestClose(); return TRUE;
    case WM_DESTROY:
      // Cleared before the handler is called, so that it already finds Open() false and Control()
      // null.
      window_ = nullptr;
      controls_ = {};
      if (handlers_.destroyed) handlers_.destroyed();
      return TRUE;
    default: break;
  }
  static_cast<void>(lParam);
  return FALSE;
}

void SendDialogWindow::PaintPreview(HWND frame, HDC dc) const {
  RECT area;
  GetClientRect(frame, &area);
  // The frame is the static's own black line, drawn here too since the scene covers the inside.
  FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // One pixel comes off each side to keep the black line: a 200 by 100 frame leaves 198 by 98 for
  // the scene.
  InflateRect(&area, -1, -1);
  // Needs a scene to be set; both callers in PreviewProc test for one first.
  PaintPreviewScene(dc, area, *scene_);
}

LRESULT CALLBACK SendDialogWindow::PreviewProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  const auto* self = reinterpret_cast<const SendDialogWindow*>(data);
  switch (message) {
    case WM_PAINT:
      if (self->scene_) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        self->PaintPreview(window, dc);
        EndPaint(window, &paint);
        return 0;
      }
      break;
    case WM_PRINTCLIENT:
      if (self->scene_) {
        // The caller supplies the device context here, so there is no BeginPaint or EndPaint.
        self->PaintPreview(window, reinterpret_cast<HDC>(wParam));
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // The hook must come off before the window is gone; the message still goes on to the
      // static's own procedure below.
      RemoveWindowSubclass(window, &SendDialogWindow::PreviewProc, kPreviewSubclass);
      break;
    default: break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

HWND OpenTcpIpSettings(const GlossaLibrary& glossa, HWND owner) {
  RegisterDialogClasses();
  TcpIpStart start{glossa.Instance(), false};
  return CreateDialogParamW(glossa.Instance(), MAKEINTRESOURCEW(kTcpIpDialog), owner, TcpIpProc,
                            reinterpret_cast<LPARAM>(&start));
}

INT_PTR RunTcpIpSettings(const GlossaLibrary& glossa, HWND owner) {
  RegisterDialogClasses();
  TcpIpStart start{glossa.Instance(), true};
  return DialogBoxParamW(glossa.Instance(), MAKEINTRESOURCEW(kTcpIpDialog), owner, TcpIpProc,
                         reinterpret_cast<LPARAM>(&start));
}

std::optional<TcpSettings> AskTcpIpSettings(const GlossaLibrary& glossa, HWND owner,
                                            const TcpSettingsQuestion& question) {
  RegisterDialogClasses();
  std::optional<TcpSettings> answer;
  TcpIpStart start{glossa.Instance(), true, &question, &answer};
  const INT_PTR result = DialogBoxParamW(glossa.Instance(), MAKEINTRESOURCEW(kTcpIpDialog), owner,
                                         TcpIpProc, reinterpret_cast<LPARAM>(&start));
  // Only OK fills the answer, so Cancel and a dialog that could not be made both come back empty.
  if (result != IDOK) answer.reset();
  return answer;
}

}  // namespace kerfline::senddialog
