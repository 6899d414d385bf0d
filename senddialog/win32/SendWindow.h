// A sender's window whole: dialog 102 as the presenter's view, the send's thread posting its steps to the dialog, the dialog's notifications given to the presenter.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "senddialog/SendDialog.h"
#include "senddialog/win32/DialogControls.h"
#include "senddialog/win32/GlossaLibrary.h"
#include "senddialog/win32/SendDialogWindow.h"

namespace kerfline::senddialog {

// The steps a send's thread posts to the window: queued here, each announced to the dialog by
// its step message and run on the window's thread in the order posted. Once the window is gone
// (Close), what is queued is dropped, and so is every step posted later.
class WindowSteps {
 public:
  explicit WindowSteps(HWND window) : window_(window) {}
  // From any thread.
  void Post(std::function<void()> step);
  // On the window's thread, for the step message: runs what is queued. A step that opens a
  // modal box lets messages run meanwhile; the steps posted then wait until it returned.
  void RunQueued();
  // On the window's thread, as the window goes.
  void Close();

 private:
  std::mutex mutex_;
  HWND window_;
  bool open_ = true;
  std::deque<std::function<void()>> queued_;
  bool running_ = false;  // the window's thread only
};

// Dialog 102 as the presenter's view. Its boxes carry the program's name as their caption.
class SendWindowView final : public SendDialogView {
 public:
  SendWindowView(SendDialogWindow& window, std::string caption)
      : window_(window), controls_(window.Window()), caption_(std::move(caption)) {}

  void SetText(int control, const std::string& text) override;
  void SetChecked(int control, bool checked) override;
  void SetEnabled(int control, bool enabled) override;
  void SetVisible(int control, bool visible) override;
  void SetChoices(int control, const std::vector<std::string>& items,
                  const std::string& selected) override;
  void ShowProgress(uint64_t sent, uint64_t total) override;
  void ShowScene(const sender::PreviewScene& scene) override;
  bool AskYesNo(const std::string& text) override;
  std::optional<TcpSettings> AskTcpSettings(const TcpSettingsQuestion& question) override;
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  void Close() override;

 private:
  SendDialogWindow& window_;
  DialogControls controls_;
  std::string caption_;
};

// Bladesend.exe's and Kerfline-Multi.exe's window: made from glossa (visible at once, as the
// template says), the presenter on setup over it, the send on a thread of its own.
class SendWindow {
 public:
  // caption: the boxes' caption, UTF-8. Throws as SendDialogWindow does.
  SendWindow(const GlossaLibrary& glossa, SendDialogSetup setup, std::string caption);
  // A send still under way is cancelled and its thread ended before the presenter goes.
  ~SendWindow();
  SendWindow(const SendWindow&) = delete;
  SendWindow& operator=(const SendWindow&) = delete;

  // The presenter opens the work folder: the settings shown and the preview drawn, or the
  // folder's message shown and the window closed.
  void Open() { presenter_->Open(); }
  // Until the window is gone.
  int Run() { return window_.RunMessageLoop(); }

  SendDialogWindow& Window() noexcept { return window_; }
  SendDialog& Presenter() noexcept { return *presenter_; }

 private:
  void Command(int id, int notification);

  SendDialogWindow window_;
  std::shared_ptr<WindowSteps> steps_;
  SendWindowView view_;
  std::unique_ptr<ThreadSendWorker> worker_;
  std::unique_ptr<SendDialog> presenter_;
};

}  // namespace kerfline::senddialog
