// frmMain, the toolbar window: its load and unload, its pictures, menus, busy state and events.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "shell/BusyState.h"
#include "shell/Program.h"
#include "shell/Toolbar.h"
#include "shell/WindowLayout.h"

namespace kerfline {

inline constexpr wchar_t kToolbarClassName[] = L"KerflineToolbar";
inline constexpr wchar_t kImageClassName[] = L"KerflineImage";

class FrmMain final : public Toolbar, private ToolbarControls {
 public:
  // Creates the window, hidden, and runs its load.
  explicit FrmMain(Program& program);
  // Closes the window if it is still there (which runs its unload).
  ~FrmMain() override;
  FrmMain(const FrmMain&) = delete;
  FrmMain& operator=(const FrmMain&) = delete;

  // Shows the window and runs its messages until it has been closed and unloaded.
  void ShowModal();
  // Shows the window and returns; the caller runs the messages.
  void Show();

  HWND Handle() const { return window_; }
  HWND Image(ImageId id) const;
  // The two hidden top-level menus, Help and Cutout, in a menu bar that no window shows.
  HMENU Menus() const { return menus_; }
  HWND Tooltip() const { return tooltip_; }

  void BeforeSend() override;
  void AfterSend() override;
  void ShowMessage(std::string_view text, MessageIcon icon) override;

 private:
  struct ImageControl {
    HWND window = nullptr;
    HANDLE picture = nullptr;
    PictureKind kind = PictureKind::kIcon;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void Load();
  void Unload();
  void CreateImages();
  void CreateMenus();
  void CreateTooltips();

  // Button: 1 left, 2 right, 4 middle; at: the mouse position on the screen.
  void ImageMouseDown(ImageId id, int button, POINT at);
  void HelpButtonMouseDown(int button, POINT at);
  void MenuCommand(MenuId item);
  // Runs one event's work; events that arrive while another runs are not started.
  template <class Work>
  void RunEvent(Work&& work);

  void SetVisible(ToolbarControl control, bool visible) override;
  void SetEnabled(ToolbarControl control, bool enabled) override;
  void SetOuterWidth(int twips) override;
  HWND ControlWindow(ToolbarControl control) const;

  int TwipsToPixelsX(int twips) const;
  int TwipsToPixelsY(int twips) const;
  void PaintImage(const ImageControl& image, HDC dc) const;

  Program& program_;
  HWND window_ = nullptr;
  HMENU menus_ = nullptr;
  HMENU helpMenu_ = nullptr;  // inside menus_
  HWND tooltip_ = nullptr;
  ImageControl images_[4];
  std::wstring tooltipTexts_[4];
  int dpiX_ = 96;
  int dpiY_ = 96;
  bool eventRunning_ = false;
};

}  // namespace kerfline
