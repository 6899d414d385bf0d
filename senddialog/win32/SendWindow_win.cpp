// Dialog 102 wired to the presenter: the view's calls on its controls, the steps posted to it, its notifications passed on.
#include "senddialog/win32/SendWindow.h"

#include <algorithm>
#include <utility>

namespace kerfline::senddialog {

namespace {

constexpr int kCheckBoxes[] = {kKnifeOffset, kOvercut, kAdvance, kTurnKnife, kRotate};

}  // namespace

void WindowSteps::Post(std::function<void()> step) {
  std::function<void()> dropped;
  std::lock_guard lock(mutex_);
  if (!open_) {
    // Destroyed after the lock is let go: what it holds may take time to let go of.
    dropped = std::move(step);
    return;
  }
  queued_.push_back(std::move(step));
  // One message for each step; should the queue refuse it, the next message runs this one too.
  PostMessageW(window_, SendDialogWindow::kStepMessage, 0, 0);
}

void WindowSteps::RunQueued() {
  if (running_) return;
  running_ = true;
  while (true) {
    std::function<void()> step;
    {
      std::lock_guard lock(mutex_);
      if (queued_.empty()) break;
      step = std::move(queued_.front());
      queued_.pop_front();
    }
    step();
  }
  running_ = false;
}

void WindowSteps::Close() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  open_ = false;
  dropped.swap(queued_);
}

void SendWindowView::SetText(int control, const std::string& text) {
  if (control == kIpAddress) {
    controls_.SetAddress(control, text);
  } else {
    controls_.SetText(control, text);
  }
}

void SendWindowView::SetChecked(int control, bool checked) {
  controls_.SetChecked(control, checked);
}

void SendWindowView::SetEnabled(int control, bool enabled) {
  controls_.SetEnabled(control, enabled);
}

void SendWindowView::SetVisible(int control, bool visible) {
  controls_.SetVisible(control, visible);
}

void SendWindowView::SetChoices(int control, const std::vector<std::string>& items,
                                const std::string& selected) {
  const auto at = std::find(items.begin(), items.end(), selected);
  const int chosen =
      selected.empty() || at == items.end() ? -1 : static_cast<int>(at - items.begin());
  controls_.SetChoices(control, items, chosen);
}

void SendWindowView::ShowProgress(uint64_t sent, uint64_t total) {
  controls_.SetProgress(total == 0 ? 0 : static_cast<int>(std::min(sent, total) * 100 / total));
}

void SendWindowView::ShowScene(const sender::PreviewScene& scene) {
  window_.SetPreviewScene(scene);
}

bool SendWindowView::AskYesNo(const std::string& text) {
  return controls_.AskYesNo(text, caption_);
}

std::optional<TcpSettings> SendWindowView::AskTcpSettings(const TcpSettingsQuestion& question) {
  return window_.AskTcpIpSettings(question);
}

void SendWindowView::ShowMessage(const std::string& text, MessageIcon icon) {
  controls_.ShowMessage(text, caption_, icon);
}

void SendWindowView::Close() { window_.Close(); }

SendWindow::SendWindow(const GlossaLibrary& glossa, SendDialogSetup setup, std::string caption)
    : window_(glossa),
      steps_(std::make_shared<WindowSteps>(window_.Window())),
      view_(window_, std::move(caption)),
      worker_(std::make_unique<ThreadSendWorker>(
          [steps = steps_](std::function<void()> step) { steps->Post(std::move(step)); })),
      presenter_(std::make_unique<SendDialog>(std::move(setup), view_, *worker_)) {
  SendDialogWindow::Handlers handlers;
  handlers.command = [this](int id, int notification) { Command(id, notification); };
  // The close box during a send cancels it and closes once it ended; "Cannel" and Esc during a
  // send only cancel it.
  handlers.close = [this] { presenter_->CloseAsked(); };
  handlers.cannel = [this] { presenter_->Cannel(); };
  handlers.spun = [this](int id, int steps) { presenter_->Spun(id, steps); };
  handlers.step = [this] { steps_->RunQueued(); };
  handlers.destroyed = [this] { steps_->Close(); };
  window_.SetHandlers(std::move(handlers));
}

SendWindow::~SendWindow() {
  // Nothing of the window reaches the presenter any more, and no step runs.
  window_.SetHandlers({});
  steps_->Close();
  if (presenter_->Sending()) presenter_->Cannel();
  // The send's thread ends (soon, cancelled) while the session it uses is still there.
  worker_.reset();
  presenter_.reset();
  window_.Close();
}

void SendWindow::Command(int id, int notification) {
  const DialogControls controls(window_.Window());
  SendDialog& presenter = *presenter_;
  switch (notification) {
    case BN_CLICKED:
      if (id == kSend) {
        presenter.Send();
      } else if (id == kRefreshPort) {
        presenter.RefreshPort();
      } else if (id == kTcpIpSetting) {
        presenter.TcpIpSetting();
      } else if (std::find(std::begin(kCheckBoxes), std::end(kCheckBoxes), id) !=
                 std::end(kCheckBoxes)) {
        presenter.CheckChanged(id, controls.Checked(id));
      }
      break;
    case EN_CHANGE:
      // The IP address control says EN_CHANGE too, as each of its fields changes.
      presenter.TextChanged(id, id == kIpAddress ? controls.Address(id) : controls.Text(id));
      break;
    case CBN_SELCHANGE: presenter.SelectionChanged(id, controls.ChosenText(id)); break;
    default: break;
  }
}

}  // namespace kerfline::senddialog
