// The senders' main window, dialog 102 of Glossa.dll made modeless by number, with its system-menu About item, the About box (100) and the TCP/IP settings (132).
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <optional>

#include "senddialog/SendDialogIds.h"
#include "senddialog/SendDialogView.h"
#include "senddialog/win32/GlossaLibrary.h"
#include "sender/PreviewScene.h"

namespace kerfline::senddialog {

// The window classes Glossa's dialogs use beyond the standard ones (up-down, progress bar,
// IP address); asked for once, before any of them is made.
void RegisterDialogClasses();

// What a dialog-initialisation record of the class library does when its dialog opens: each
// entry sends its text to its control, the 16-bit list messages (0x401, 0x403) as today's
// LB_ADDSTRING and CB_ADDSTRING. The Win32 dialog manager leaves these records alone, so the
// senders apply them themselves. False when the record is cut short; no record is no work.
bool ApplyDialogInit(HWND dialog, HINSTANCE module, int number);

class SendDialogWindow {
 public:
  // The private message that tells the window a step was posted to it (WindowSteps).
  static constexpr UINT kStepMessage = WM_APP + 1;

  // What the window hears: a control's command (WM_COMMAND: its id and notification, "Cannel"'s
  // too), a request to close (the close box, Alt+F4), "Cannel" or Esc (which close the window as
  // the close box does when there is no handler for them), an up-down control clicked
  // (UDN_DELTAPOS: its id and the steps, up above 0), a step posted (kStepMessage), and the
  // window gone (WM_DESTROY). Without a close handler a close destroys the window.
  struct Handlers {
    std::function<void(int id, int notification)> command;
    std::function<void()> close;
    std::function<void()> cannel;
    std::function<void(int id, int steps)> spun;
    std::function<void()> step;
    std::function<void()> destroyed;
  };

  // Dialog 102 of glossa, made modeless and shown as the template says (visible, its own taskbar
  // button), every control of kSendDialogControls bound, the About item in the system menu.
  // Throws a run-time error (Win32Failure) when the dialog cannot be made or lacks a control.
  explicit SendDialogWindow(const GlossaLibrary& glossa, HWND owner = nullptr);
  ~SendDialogWindow();
  SendDialogWindow(const SendDialogWindow&) = delete;
  SendDialogWindow& operator=(const SendDialogWindow&) = delete;

  HWND Window() const noexcept { return window_; }
  // The bound control of dialog 102, or nullptr for an id that is not one of them.
  HWND Control(int id) const noexcept;
  bool Open() const noexcept { return window_ != nullptr; }

  void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
  // Drawn in the black frame 1000; none leaves the frame empty.
  void SetPreviewScene(std::optional<sender::PreviewScene> scene);
  const std::optional<sender::PreviewScene>& PreviewScene() const noexcept { return scene_; }

  // The About box (dialog 100), modal over this window: what the system-menu item opens.
  void ShowAbout();
  // Dialog 132, modal over this window: IDOK or IDCANCEL.
  INT_PTR RunTcpIpSettings();
  // Dialog 132 opened with the question's address and port items: what OK confirmed, nothing
  // after Cancel.
  std::optional<TcpSettings> AskTcpIpSettings(const TcpSettingsQuestion& question);

  // Runs messages (the dialog's keys included) until the window is gone; what the program's
  // entry returns.
  int RunMessageLoop();
  void Close();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void BindControls();
  void PrepareSpins();
  void AddAboutItem();
  void RequestClose();
  void PaintPreview(HWND frame, HDC dc) const;

  const GlossaLibrary& glossa_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  std::array<HWND, kSendDialogControls.size()> controls_{};
  Handlers handlers_;
  std::optional<sender::PreviewScene> scene_;
};

// Dialog 132 on its own: modeless (the caller destroys it) or modal (IDOK, IDCANCEL, or -1 when
// it cannot be made). Either way its port list gets the record's one empty item.
HWND OpenTcpIpSettings(const GlossaLibrary& glossa, HWND owner);
INT_PTR RunTcpIpSettings(const GlossaLibrary& glossa, HWND owner);
// Modal, its address and port list filled from question (the record's item replaced by the
// question's); the address and port chosen when closed with OK.
std::optional<TcpSettings> AskTcpIpSettings(const GlossaLibrary& glossa, HWND owner,
                                            const TcpSettingsQuestion& question);

}  // namespace kerfline::senddialog
