// frmMain in Win32: a topmost tool window of four picture controls and two hidden menus.
#include "window/FrmMain.h"

#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <iterator>
#include <map>

#include "jobs/ContourCommand.h"
#include "jobs/CutCommand.h"
#include "platform/Errors.h"
#include "platform/win32/Win32Failure.h"
#include "platform/win32/Win32Window.h"
#include "shell/HelpMenu.h"
#include "shell/WorkFolder.h"

namespace kerfline {

namespace {

// A fixed dialog frame without caption, system menu, minimise or maximise box; a tool window,
// so that it has no taskbar button.
constexpr DWORD kToolbarStyle = WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN;
constexpr DWORD kToolbarExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW;

constexpr int kImageCount = static_cast<int>(std::size(kImageLayout));

int ImageIndex(ImageId id) {
  for (int index = 0; index < kImageCount; ++index) {
    if (kImageLayout[index].id == id) return index;
  }
  return -1;
}

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

// The button of a mouse-down message as MouseDown numbers it: 1 left, 2 right, 4 middle.
int ButtonOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return 2;
    default: return 4;
  }
}

void RegisterClasses(WNDPROC toolbarProc, WNDPROC imageProc) {
  static const bool registered = [&] {
    WNDCLASSEXW toolbar = {};
    toolbar.cbSize = sizeof toolbar;
    toolbar.lpfnWndProc = toolbarProc;
    toolbar.hInstance = ProgramInstance();
    toolbar.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    toolbar.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DHILIGHT + 1);
    toolbar.lpszClassName = kToolbarClassName;
    WNDCLASSEXW image = toolbar;
    // The second press of a left double click is a double click, not another mouse down: a
    // double-clicked cut button cuts once.
    image.style = CS_DBLCLKS;
    image.lpfnWndProc = imageProc;
    image.hbrBackground = nullptr;  // the control paints its whole area itself
    image.lpszClassName = kImageClassName;
    return RegisterClassExW(&toolbar) != 0 && RegisterClassExW(&image) != 0;
  }();
  if (!registered) win32::ThrowLastWin32Error("RegisterClassExW");
}

}  // namespace

FrmMain::FrmMain(Program& program) : program_(program) {
  RegisterClasses(&FrmMain::WindowProc, &FrmMain::ImageProc);
  HDC screen = GetDC(nullptr);
  dpiX_ = GetDeviceCaps(screen, LOGPIXELSX);
  dpiY_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);

  RECT outer = {0, 0, TwipsToPixelsX(kClientWidthTwips), TwipsToPixelsY(kClientHeightTwips)};
  AdjustWindowRectEx(&outer, kToolbarStyle, FALSE, kToolbarExStyle);
  window_ = CreateWindowExW(kToolbarExStyle, kToolbarClassName, L"", kToolbarStyle, 0, 0,
                            outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                            ProgramInstance(), this);
  if (!window_) win32::ThrowLastWin32Error("CreateWindowExW");
  // Message boxes and shell calls belong to the toolbar.
  win32::SetOwnerWindow(window_);
  CreateImages();
  CreateMenus();
  Load();
  // After the load: a tip window owned by the toolbar while it is placed on top keeps the
  // toolbar from becoming topmost under Wine.
  CreateTooltips();
}

FrmMain::~FrmMain() {
  if (window_) DestroyWindow(window_);
  if (menus_) DestroyMenu(menus_);
  for (ImageControl& image : images_) {
    if (!image.picture) continue;
    if (image.kind == PictureKind::kIcon) {
      DestroyIcon(static_cast<HICON>(image.picture));
    } else {
      DeleteObject(image.picture);
    }
  }
}

void FrmMain::Load() {
  SendMessageW(window_, WM_SETICON, ICON_BIG, 0);
  SendMessageW(window_, WM_SETICON, ICON_SMALL, 0);
  // Placed on top once; nothing later asserts it again.
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // From here on a step that fails is skipped.
  SetWindowPos(window_, nullptr, TwipsToPixelsX(kWindowLeftTwips), TwipsToPixelsY(kWindowTopTwips),
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SkipOnError([&] { LoadWorkFolderAndLanguage(program_); });
}

void FrmMain::Unload() {
  SkipOnError([&] { DeleteLeftoverFiles(program_.platform); });
  // The toolbar is the program's only window: there are no others to close.
}

void FrmMain::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

void FrmMain::ShowModal() {
  Show();
  MSG message;
  while (window_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // Asked to quit (or the queue broke): close the window, which unloads it.
      if (window_) DestroyWindow(window_);
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void FrmMain::CreateImages() {
  for (int index = 0; index < kImageCount; ++index) {
    const ImageLayout& layout = kImageLayout[index];
    ImageControl& image = images_[index];
    image.kind = layout.kind;
    image.picture = LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(layout.resource),
                               layout.kind == PictureKind::kIcon ? IMAGE_ICON : IMAGE_BITMAP,
                               layout.pictureWidth, layout.pictureHeight, LR_DEFAULTCOLOR);
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (layout.visibleAtStart ? WS_VISIBLE : 0);
    image.window = CreateWindowExW(
        0, kImageClassName, nullptr, style, TwipsToPixelsX(layout.left), TwipsToPixelsY(layout.top),
        TwipsToPixelsX(layout.width), TwipsToPixelsY(layout.height), window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), ProgramInstance(), this);
  }
}

void FrmMain::CreateMenus() {
  menus_ = CreateMenu();
  std::map<MenuId, HMENU> submenus = {{MenuId::kTopLevel, menus_}};
  for (const MenuEntry& entry : kMenuTable) {
    bool hasItems = false;
    for (const MenuEntry& other : kMenuTable) hasItems = hasItems || other.parent == entry.id;
    std::wstring caption = win32::Widen(entry.caption);
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING;
    item.wID = static_cast<UINT>(entry.id);
    item.dwTypeData = caption.data();
    if (hasItems) {
      item.fMask |= MIIM_SUBMENU;
      item.hSubMenu = submenus[entry.id] = CreatePopupMenu();
    }
    HMENU parent = submenus.at(entry.parent);
    InsertMenuItemW(parent, static_cast<UINT>(GetMenuItemCount(parent)), TRUE, &item);
  }
  helpMenu_ = submenus.at(MenuId::kHelp);
}

void FrmMain::CreateTooltips() {
  tooltip_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                      WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, ProgramInstance(), nullptr);
  if (!tooltip_) return;  // the toolbar works without its tips
  for (int index = 0; index < kImageCount; ++index) {
    if (!kImageLayout[index].tooltip) continue;
    tooltipTexts_[index] = win32::Widen(kImageLayout[index].tooltip);
    TOOLINFOW tool = {};
    // The size every version of the common controls accepts.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(images_[index].window);
    tool.lpszText = tooltipTexts_[index].data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

HWND FrmMain::Image(ImageId id) const {
  const int index = ImageIndex(id);
  return index < 0 ? nullptr : images_[index].window;
}

int FrmMain::TwipsToPixelsX(int twips) const { return MulDiv(twips, dpiX_, 1440); }
int FrmMain::TwipsToPixelsY(int twips) const { return MulDiv(twips, dpiY_, 1440); }

void FrmMain::BeforeSend() { kerfline::BeforeSend(static_cast<ToolbarControls&>(*this)); }
void FrmMain::AfterSend() { kerfline::AfterSend(static_cast<ToolbarControls&>(*this)); }

void FrmMain::ShowMessage(std::string_view text, MessageIcon icon) {
  program_.platform.ShowMessageBox(text, icon);
}

HWND FrmMain::ControlWindow(ToolbarControl control) const {
  switch (control) {
    case ToolbarControl::kImage2: return Image(ImageId::kImage2);
    case ToolbarControl::kImage4: return Image(ImageId::kImage4);
    case ToolbarControl::kImage7: return Image(ImageId::kImage7);
  }
  return nullptr;
}

void FrmMain::SetVisible(ToolbarControl control, bool visible) {
  ShowWindow(ControlWindow(control), visible ? SW_SHOWNA : SW_HIDE);
}

void FrmMain::SetEnabled(ToolbarControl control, bool enabled) {
  EnableWindow(ControlWindow(control), enabled);
}

void FrmMain::SetOuterWidth(int twips) {
  RECT outer;
  GetWindowRect(window_, &outer);
  SetWindowPos(window_, nullptr, 0, 0, TwipsToPixelsX(twips), outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

template <class Work>
void FrmMain::RunEvent(Work&& work) {
  // A message box or a COM call inside a command runs messages; an event arriving meanwhile
  // (a posted menu command, say) would start a second command over the first.
  if (eventRunning_) return;
  eventRunning_ = true;
  try {
    work();
  } catch (const std::exception& error) {
    // The commands handle their own failures; this only keeps an error from leaving the
    // window procedure.
    ShowMessage(error.what(), MessageIcon::kWarning);
  }
  eventRunning_ = false;
}

void FrmMain::ImageMouseDown(ImageId id, int button, POINT at) {
  if (id == ImageId::kImage2) {
    // Every button cuts; neither the button nor the position is looked at.
    RunEvent([&] { RunCutCommand(program_, *this); });
  } else if (id == ImageId::kImage4) {
    RunEvent([&] { HelpButtonMouseDown(button, at); });
  }
}

void FrmMain::HelpButtonMouseDown(int button, POINT at) {
  HWND image = Image(ImageId::kImage4);
  const auto setBorder = [image](bool border) {
    const LONG_PTR style = GetWindowLongPtrW(image, GWL_STYLE);
    SetWindowLongPtrW(image, GWL_STYLE, border ? style | WS_BORDER : style & ~WS_BORDER);
    SetWindowPos(image, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  setBorder(true);
  if (button == 1) {
    // The chosen item's action runs before the button is released from its pressed look.
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        helpMenu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
        at.x, at.y, 0, window_, nullptr));
    if (chosen != 0) {
      try {
        MenuCommand(static_cast<MenuId>(chosen));
      } catch (...) {
        setBorder(false);
        throw;
      }
    }
  }
  setBorder(false);
}

void FrmMain::MenuCommand(MenuId item) {
  switch (item) {
    case MenuId::kCutPolt: RunCutCommand(program_, *this); break;
    case MenuId::kContourout: ContouroutClick(program_, *this); break;
    default: RunHelpAction(program_.platform, *this, item); break;
  }
}

void FrmMain::PaintImage(const ImageControl& image, HDC dc) const {
  RECT area;
  GetClientRect(image.window, &area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_3DHILIGHT));
  if (!image.picture) return;
  if (image.kind == PictureKind::kIcon) {
    DrawIconEx(dc, 0, 0, static_cast<HICON>(image.picture), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  BITMAP bitmap;
  GetObjectW(image.picture, sizeof bitmap, &bitmap);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, image.picture);
  BitBlt(dc, 0, 0, bitmap.bmWidth, bitmap.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

namespace {
// Both window classes carry their FrmMain from the creation parameter on.
FrmMain* Owner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<FrmMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}
}  // namespace

LRESULT CALLBACK FrmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FrmMain* self = Owner(window, message, lParam);
  if (self && !self->window_) self->window_ = window;
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT FrmMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Menu commands only (the high word 0); the hidden menus can be invoked this way.
      if (HIWORD(wParam) == 0 && lParam == 0) {
        RunEvent([&] { MenuCommand(static_cast<MenuId>(LOWORD(wParam))); });
        return 0;
      }
      break;
    case WM_ENDSESSION:
      if (wParam) DestroyWindow(window_);
      return 0;
    case WM_DESTROY: Unload(); return 0;
    case WM_NCDESTROY: {
      HWND window = window_;
      window_ = nullptr;
      if (win32::OwnerWindow() == window) win32::SetOwnerWindow(nullptr);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wParam, lParam);
    }
    default: break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK FrmMain::ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FrmMain* self = Owner(window, message, lParam);
  const int index = ImageIndex(static_cast<ImageId>(GetDlgCtrlID(window)));
  if (!self || index < 0) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      self->PaintImage(self->images_[index], dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_PRINTCLIENT:
      self->PaintImage(self->images_[index], reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_LBUTTONDBLCLK: return 0;  // no image answers a double click
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      const int button = ButtonOf(message);
      POINT at = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(window, &at);
      self->ImageMouseDown(kImageLayout[index].id, button, at);
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kerfline
