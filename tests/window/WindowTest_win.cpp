// frmMain opened in the test's own process: menus, tooltips, busy state, menu commands,
// screenshots.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/win32/Win32Window.h"
#include "shell/Command.h"
#include "tests/support/Screenshot_win.h"
#include "tests/window/Png.h"
#include "tests/window/RecordingPlatform.h"
#include "window/FrmMain.h"

namespace kerfline::test {
namespace {

// As far as the window can tell, the host is not running.
std::unique_ptr<HostApplication> NoHost() { throw HostError("CoCreateInstance", "not registered"); }

void RunPendingMessages() {
  MSG message;
  for (int round = 0; round < 20; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The pixel figures below are those of the usual 96 dpi (15 twips a pixel).
    ASSERT_EQ(dpi, 96);
  }

  HWND Window() { return frmMain_.Handle(); }
  HWND Image(ImageId id) { return frmMain_.Image(id); }
  SIZE OuterSize() {
    RECT outer;
    GetWindowRect(Window(), &outer);
    return {outer.right - outer.left, outer.bottom - outer.top};
  }
  // "2+ 4+ 7-": which of Image2, Image4, Image7 are visible and enabled.
  std::string ButtonStates() {
    std::string states;
    for (ImageId id : {ImageId::kImage2, ImageId::kImage4, ImageId::kImage7}) {
      states += std::to_string(static_cast<int>(id));
      states += IsWindowVisible(Image(id)) ? (IsWindowEnabled(Image(id)) ? "+" : "d") : "-";
      states += " ";
    }
    states.pop_back();
    return states;
  }

  RecordingPlatform platform_;
  Program program_{platform_, NoHost};
  FrmMain frmMain_{program_};
};

void AppendMenuTree(HMENU menu, int depth, std::string& tree) {
  for (int index = 0; index < GetMenuItemCount(menu); ++index) {
    wchar_t caption[128] = {};
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STATE;
    item.dwTypeData = caption;
    item.cch = 128;
    ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &item));
    tree += std::string(depth * 2, ' ') + win32::Narrow(caption) + " [" + std::to_string(item.wID) +
            (item.fState & (MFS_DISABLED | MFS_CHECKED) ? " state" : "") + "]\n";
    if (item.hSubMenu) AppendMenuTree(item.hSubMenu, depth + 1, tree);
  }
}

TEST_F(WindowTest, HasBothMenusHiddenWithEveryItemAndCaption) {
  // No menu bar: both top-level menus are hidden.
  EXPECT_EQ(GetMenu(Window()), nullptr);
  std::string tree;
  AppendMenuTree(frmMain_.Menus(), 0, tree);
  EXPECT_EQ(tree,
            "Help [100]\n"
            "  Operation Help [110]\n"
            "    How to create a image outline? [111]\n"
            "    How to add the Mark to the vector image? [112]\n"
            "    How to cut out the image directly? [113]\n"
            "    How to cut out the contour? [114]\n"
            "    How to improve the accuracy by adding nodes? [115]\n"
            "  Problem Help [120]\n"
            "Cutout [200]\n"
            "  Cut/Polt [201]\n"
            "  Cut Contour [202]\n");
}

TEST_F(WindowTest, TooltipsNameTheTwoButtons) {
  HWND tips = frmMain_.Tooltip();
  ASSERT_NE(tips, nullptr);
  std::map<int, std::string> texts;
  const auto count = SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0);
  for (int index = 0; index < count; ++index) {
    wchar_t text[128] = {};
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageW(tips, TTM_ENUMTOOLSW, index, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(tool.hwnd, Window());
    EXPECT_TRUE(tool.uFlags & TTF_IDISHWND);
    texts[GetDlgCtrlID(reinterpret_cast<HWND>(tool.uId))] = win32::Narrow(text);
  }
  EXPECT_EQ(texts, (std::map<int, std::string>{{2, "Cut/Cut Contour(Select object(s) to be cut)"},
                                               {4, "Help"}}));
  // Shown even while the host, not the toolbar, is the active window.
  EXPECT_TRUE(GetWindowLongPtrW(tips, GWL_STYLE) & TTS_ALWAYSTIP);
}

TEST_F(WindowTest, BusyAndReadyStatesSwitchButtonsBannerAndWidth) {
  frmMain_.Show();
  RECT before;
  GetWindowRect(Window(), &before);
  EXPECT_EQ(OuterSize().cx, 75);  // the designed client width, 1035 twips, and the frame
  EXPECT_EQ(ButtonStates(), "2+ 4+ 7-");

  frmMain_.BeforeSend();
  EXPECT_EQ(OuterSize().cx, 177);  // 2650 twips
  EXPECT_EQ(OuterSize().cy, 50);
  EXPECT_EQ(ButtonStates(), "2- 4- 7+");
  EXPECT_FALSE(IsWindowEnabled(Image(ImageId::kImage2)));
  EXPECT_FALSE(IsWindowEnabled(Image(ImageId::kImage4)));
  frmMain_.BeforeSend();
  EXPECT_EQ(ButtonStates(), "2- 4- 7+");

  // No nesting count: one AfterSend after two BeforeSend is ready again.
  frmMain_.AfterSend();
  EXPECT_EQ(OuterSize().cx, 75);  // 1125 twips
  EXPECT_EQ(OuterSize().cy, 50);
  EXPECT_EQ(ButtonStates(), "2+ 4+ 7-");
  frmMain_.AfterSend();
  EXPECT_EQ(ButtonStates(), "2+ 4+ 7-");

  RECT after;
  GetWindowRect(Window(), &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_TRUE(GetWindowLongPtrW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowTest, HiddenMenuCommandsAndTheCutButtonRunTheirCommands) {
  frmMain_.Show();
  // Without a host both commands end in the one message and leave the toolbar ready.
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(static_cast<int>(MenuId::kCutPolt), 0), 0);
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(static_cast<int>(MenuId::kContourout), 0), 0);
  // Every mouse button on the cut button cuts.
  SendMessageW(Image(ImageId::kImage2), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(Image(ImageId::kImage2), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
  SendMessageW(Image(ImageId::kImage2), WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(4, 4));
  // The second press of a double click: another mouse down for the right and middle buttons,
  // nothing for the left one, whose double clicks the class asks for.
  EXPECT_TRUE(GetClassLongPtrW(Image(ImageId::kImage2), GCL_STYLE) & CS_DBLCLKS);
  SendMessageW(Image(ImageId::kImage2), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(Image(ImageId::kImage2), WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(4, 4));
  SendMessageW(Image(ImageId::kImage2), WM_MBUTTONDBLCLK, MK_MBUTTON, MAKELPARAM(4, 4));
  const std::string message = "warning " + std::string(kNoDocumentMessage);
  EXPECT_EQ(platform_.calls, std::vector<std::string>(7, message));
  EXPECT_EQ(ButtonStates(), "2+ 4+ 7-");
  EXPECT_EQ(OuterSize().cx, 75);

  // Control notifications are not menu commands.
  platform_.calls.clear();
  SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(static_cast<int>(MenuId::kCutPolt), 1), 0);
  EXPECT_TRUE(platform_.calls.empty());
}

TEST_F(WindowTest, HelpButtonRightClickOpensNothingAndLeavesNoBorder) {
  frmMain_.Show();
  HWND help = Image(ImageId::kImage4);
  SendMessageW(help, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(4, 4));
  SendMessageW(help, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(4, 4));
  EXPECT_FALSE(GetWindowLongPtrW(help, GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(platform_.calls.empty());
}

// The window as the screen shows it, with a margin of the desktop around it.
bool SaveScreenshot(HWND window, const std::string& path, std::vector<uint8_t>& rgb, RECT& area) {
  GetWindowRect(window, &area);
  InflateRect(&area, 8, 8);
  rgb = ScreenPixels(area);
  return WritePng(path, area.right - area.left, area.bottom - area.top, rgb);
}

TEST_F(WindowTest, ScreenshotsOfTheToolbarReadyAndBusy) {
  frmMain_.Show();
  RunPendingMessages();
  RECT clientOnScreen;
  GetClientRect(Window(), &clientOnScreen);
  MapWindowPoints(Window(), nullptr, reinterpret_cast<POINT*>(&clientOnScreen), 2);
  const auto pixel = [&](const std::vector<uint8_t>& rgb, const RECT& area, int clientX,
                         int clientY) {
    const int x = clientOnScreen.left + clientX - area.left;
    const int y = clientOnScreen.top + clientY - area.top;
    const size_t at = (static_cast<size_t>(y) * (area.right - area.left) + x) * 3;
    return RGB(rgb[at], rgb[at + 1], rgb[at + 2]);
  };

  std::vector<uint8_t> rgb;
  RECT area;
  ASSERT_TRUE(SaveScreenshot(Window(), "toolbar-ready.png", rgb, area));
  // The 3-D highlight background, and the blade of the cut icon in the cut button.
  EXPECT_EQ(pixel(rgb, area, 2, 2), GetSysColor(COLOR_3DHILIGHT));
  EXPECT_NE(pixel(rgb, area, 7 + 22, 8 + 8), GetSysColor(COLOR_3DHILIGHT));

  frmMain_.BeforeSend();
  RunPendingMessages();
  ASSERT_TRUE(SaveScreenshot(Window(), "toolbar-busy.png", rgb, area));
  // The banner's frame runs along its top row, 10 pixels down (150 twips).
  EXPECT_EQ(pixel(rgb, area, 60, 10), RGB(0xB9, 0x77, 0x0E));
  EXPECT_EQ(pixel(rgb, area, 60, 9), GetSysColor(COLOR_3DHILIGHT));
  frmMain_.AfterSend();
}

}  // namespace
}  // namespace kerfline::test
