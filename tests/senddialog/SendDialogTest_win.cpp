// Glossa.dll loaded as a sender loads it, dialog 102 made from it with every control in its place, the view's control functions and boxes, the About box and dialog 132.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32Window.h"
#include "senddialog/win32/DialogControls.h"
#include "senddialog/win32/GlossaLibrary.h"
#include "senddialog/win32/SendDialogWindow.h"
#include "tests/glossa/ExpectedResources.h"
#include "tests/support/Screenshot_win.h"
#include "tests/support/WindowDriver_win.h"

namespace kerfline::senddialog {
namespace {

using test::SaveScreenshot;
using testing::Narrow;
using testing::OwnFolder;
using testing::RemoveFolder;
using testing::WaitFor;
using win32::Widen;

// Twenty rounds with a pause of 10 ms each, so about 200 ms at least: messages that come late are
// handled too, and PeekMessageW does not block when the queue is empty.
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

// A dialog or message box of this process owned by owner (and so modal over it), captioned so.
HWND FindOwnedDialog(HWND owner, const std::wstring& caption = {}) {
  // #32770 is the window class of dialogs and message boxes alike, so one search finds both. An
  // empty caption matches whatever title the box has.
  return testing::FindWindowOf(GetCurrentProcessId(), L"#32770", [&](HWND window) {
    return GetWindow(window, GW_OWNER) == owner &&
           (caption.empty() || testing::WindowText(window) == caption);
  });
}

// Answers the modal box that a call on this thread opens: on another thread, it waits for the
// box, lets look at it, then sends it the command.
class ModalAnswer {
 public:
  // The thread gets copies of the arguments, but what look refers to belongs to the test and must
  // live until the join. The thread starts at once, and the object has to be made before the modal
  // call, which blocks the calling thread until the box is answered.
  ModalAnswer(HWND owner, std::wstring caption, std::function<void(HWND)> look, WPARAM command)
      : thread_([=, this] {
          HWND box = WaitFor<HWND>([&] { return FindOwnedDialog(owner, caption); });
          if (!box) return;
          found_ = true;
          if (look) look(box);
          // Posted and not sent, so this thread does not wait while the box closes. look has
          // finished by then, having read the box while it was still open.
          PostMessageW(box, WM_COMMAND, command, 0);
        }) {}
  // A std::thread destroyed while joinable ends the program, so a test that left before asking
  // Found joins here.
  ~ModalAnswer() {
    if (thread_.joinable()) thread_.join();
  }
  // Ask only after the modal call has returned; before it, the join would hold up the very thread
  // that opens the box. After the join the values look wrote can be read without a race.
  bool Found() {
    if (thread_.joinable()) thread_.join();
    return found_;
  }

 private:
  // found_ stands before thread_ because members are initialised in this order: the thread may set
  // it as soon as it starts.
  std::atomic<bool> found_ = false;
  std::thread thread_;
};

class TestProgramFolder {
 public:
  TestProgramFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps test programs that run side by side apart, the counter the folders
    // within one of them.
    path_ = std::wstring(temp) + L"kerfline-senddialog-" + std::to_wstring(GetCurrentProcessId()) +
            L"-" + std::to_wstring(counter_++);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TestProgramFolder() { RemoveFolder(path_); }
  const std::wstring& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::wstring path_;
};

TEST(GlossaLibrary, AMissingOrWrongLibraryIsRefusedNamingTheFileAndTheReason) {
  struct Case {
    const char* what;
    const wchar_t* copiedAsGlossa;  // a file of the build put there as Glossa.dll, or none
    const char* bytes;              // else these bytes as Glossa.dll, or none at all
    std::string reason;             // what the reason begins with
  };
  const Case cases[] = {
      {"no Glossa.dll", nullptr, nullptr, "GetFileAttributesW failed (error 2: "},
      {"a text file", nullptr, "not a library\r\n", "LoadLibraryExW failed (error "},
      {"another library", L"HostStandIn.dll", nullptr,
       "It holds no dialog 102 (FindResourceW failed (error "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgramFolder folder;
    const std::wstring path = folder.Path() + L"\\Glossa.dll";
    if (c.copiedAsGlossa) {
      ASSERT_TRUE(CopyFileW((OwnFolder() + L"\\" + c.copiedAsGlossa).c_str(), path.c_str(), FALSE));
    } else if (c.bytes) {
      // The share mode is 0, so the file cannot be opened again until this handle is closed;
      // CloseHandle has to come before Load.
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      DWORD written = 0;
      WriteFile(file, c.bytes, static_cast<DWORD>(strlen(c.bytes)), &written, nullptr);
      CloseHandle(file);
    }
    try {
      GlossaLibrary::Load(folder.Path());
      ADD_FAILURE() << "loaded";
    } catch (const GlossaLoadError& error) {
      EXPECT_EQ(error.Path(), path);
      // rfind from position 0 finds a match at the start or nowhere, so this checks how the reason
      // begins. What follows is the system's text, which can change with its language, and the
      // next check asks only that there is some.
      EXPECT_EQ(error.Reason().rfind(c.reason, 0), 0u) << error.Reason();
      EXPECT_GT(error.Reason().size(), c.reason.size() + 1) << "the system's text is there";
      EXPECT_EQ(std::string(error.what()), "The sender's resource library cannot be used:\r\n" +
                                               Narrow(path) + "\r\n\r\n" + error.Reason());
    }
  }
  const GlossaLibrary glossa = GlossaLibrary::Load(OwnFolder());
  EXPECT_NE(glossa.Instance(), nullptr);
  EXPECT_EQ(glossa.Path(), OwnFolder() + L"\\Glossa.dll");
  EXPECT_EQ(glossa.String(kAboutMenuString), L"About Bladesend(&A)...");
}

class SendDialogTest : public ::testing::Test {
 protected:
  // The fixture is made anew for each test and outlives the test body, so the library stays loaded
  // until the windows made from it in the body are gone.
  GlossaLibrary glossa_ = GlossaLibrary::Load(OwnFolder());
};

// A dialog procedure that does nothing of its own (a lambda has no stdcall on i686).
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  // TRUE at WM_INITDIALOG lets the dialog manager set the focus; FALSE for the rest leaves each
  // message to its default handling.
  return message == WM_INITDIALOG;
}

// Where a control of the template is in its dialog's client area, in pixels: the dialog
// manager turns the place and the size into pixels each on its own.
RECT TemplatePlace(HWND dialog, const expected::Control& control) {
  // The RECT holds x, y, width and height, not edges, until the last line adds them up. If four
  // units across are 6 pixels, x 1 and cx 1 each round to 2, which puts the right edge at 4; the
  // edge 2 converted alone would give 3.
  RECT units{control.x, control.y, control.cx, control.cy};
  MapDialogRect(dialog, &units);
  return RECT{units.left, units.top, units.left + units.right, units.top + units.bottom};
}

RECT PlaceInDialog(HWND dialog, HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  // From screen to client area: null stands for the screen, and the RECT passes as its two corner
  // points.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

TEST_F(SendDialogTest, Dialog102HasEveryControlAtItsTemplatePlaceInTabOrderTheHiddenOnesHidden) {
  SendDialogWindow window(glossa_);
  HWND dialog = window.Window();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(testing::WindowText(dialog), L"Kerfline-CUT");
  // Its own taskbar button.
  EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);

  std::vector<HWND> tabStops;
  // The children come in the order the template lists them, so the walk through them and the one
  // through kSendControls run in step, and a control too few or too many is caught.
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const expected::Control& row : expected::kSendControls) {
    SCOPED_TRACE("control " + std::to_string(&row - expected::kSendControls) + ", id " +
                 std::to_string(row.id));
    ASSERT_NE(child, nullptr) << "fewer controls than the template";
    EXPECT_EQ(GetDlgCtrlID(child), row.id);
    // Several static controls may share the id -1, which therefore names no single one to look up.
    if (row.id != -1) {
      EXPECT_EQ(window.Control(row.id), child) << "bound";
    }
    EXPECT_EQ(IsWindowVisible(child) != FALSE, row.shown);
    const RECT place = TemplatePlace(dialog, row);
    const RECT actual = PlaceInDialog(dialog, child);
    EXPECT_EQ(actual.left, place.left);
    EXPECT_EQ(actual.top, place.top);
    // An up-down control aligned to a side sizes itself (Wine's narrows to the system's arrow).
    if (row.kind != expected::Kind::kUpDown) {
      EXPECT_EQ(actual.right, place.right);
    }
    // A drop-down list is as high as its field; the template's height is the open list's.
    if (row.kind != expected::Kind::kDropDownList) {
      EXPECT_EQ(actual.bottom, place.bottom);
    }
    if (row.shown && (row.styles & expected::kTabStop)) tabStops.push_back(child);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "more controls than the template";
  EXPECT_EQ(window.Control(4242), nullptr);

  // Tab goes from each shown tab stop to the next in the template's order, round to the first.
  ASSERT_FALSE(tabStops.empty());
  for (size_t i = 0; i < tabStops.size(); ++i) {
    // The remainder takes the last stop back to the first: with 5 stops, i = 4 gives (4 + 1) % 5 =
    // 0.
    EXPECT_EQ(GetNextDlgTabItem(dialog, tabStops[i], FALSE), tabStops[(i + 1) % tabStops.size()])
        << "after tab stop " << i << " (" << GetDlgCtrlID(tabStops[i]) << ")";
  }
}

TEST_F(SendDialogTest, CannelTheCloseBoxAndEscCloseTheWindowOrTellTheHandler) {
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
  };
  const Case cases[] = {
      {"Cannel", WM_COMMAND, MAKEWPARAM(kCannel, BN_CLICKED)},
      {"the close box", WM_CLOSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      SendDialogWindow window(glossa_);
      // Without handlers the window closes on its own. SendMessageW returns after the message is
      // handled, so the state can be checked at once; the controls can no longer be looked up
      // then.
      SendMessageW(window.Window(), c.message, c.wParam, 0);
      EXPECT_FALSE(window.Open());
      EXPECT_EQ(window.Control(kSend), nullptr);
    }
    {
      SendDialogWindow window(glossa_);
      std::vector<int> commands;
      int closes = 0;
      SendDialogWindow::Handlers handlers;
      handlers.command = [&](int id, int) { commands.push_back(id); };
      handlers.close = [&] { ++closes; };
      // With handlers set, both messages end in the close handler, once, and the window stays
      // until Close is called.
      window.SetHandlers(handlers);
      SendMessageW(window.Window(), c.message, c.wParam, 0);
      EXPECT_TRUE(window.Open()) << "the handler decides";
      EXPECT_EQ(closes, 1);
      // The message loop runs until the window goes, and then returns.
      PostMessageW(window.Window(), WM_COMMAND, MAKEWPARAM(kSend, BN_CLICKED), 0);
      // The command is posted already but not yet dispatched, so it meets the handlers set here.
      // Its handler closes the window, and that is what lets RunMessageLoop return.
      handlers.command = [&](int id, int) {
        commands.push_back(id);
        if (id == kSend) window.Close();
      };
      handlers.close = nullptr;
      window.SetHandlers(handlers);
      EXPECT_EQ(window.RunMessageLoop(), 0);
      EXPECT_FALSE(window.Open());
      EXPECT_EQ(commands.back(), kSend);
    }
  }
  // Esc in the dialog is the same command as "Cannel".
  SendDialogWindow window(glossa_);
  SetForegroundWindow(window.Window());
  SetFocus(window.Control(kKnifeOffsetValue));
  // The key is posted because Esc is turned into a command in the message loop, before the edit
  // gets the key; sent straight to the edit it would miss that step.
  PostMessageW(window.Control(kKnifeOffsetValue), WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(window.Window(), WM_NULL, 0, 0);
  EXPECT_EQ(window.RunMessageLoop(), 0);
  EXPECT_FALSE(window.Open());
}

TEST_F(SendDialogTest, TheViewsFunctionsSetAndReadEachKindOfControl) {
  SendDialogWindow window(glossa_);
  const DialogControls controls(window.Window());

  controls.SetText(kKnifeOffsetValue, "0.25");
  EXPECT_EQ(controls.Text(kKnifeOffsetValue), "0.25");
  controls.SetText(kNo, "\xE5\x90\xA6 f2.plt");  // UTF-8 both ways
  EXPECT_EQ(testing::WindowText(window.Control(kNo)), L"\u5426 f2.plt");
  EXPECT_EQ(controls.Text(kNo), "\xE5\x90\xA6 f2.plt");

  // Each state is read back through the controls' own function and through Win32, so a setter and
  // a getter cannot merely agree with each other.
  for (bool on : {true, false}) {
    controls.SetChecked(kKnifeOffset, on);
    EXPECT_EQ(controls.Checked(kKnifeOffset), on);
    EXPECT_EQ(IsDlgButtonChecked(window.Window(), kKnifeOffset) == BST_CHECKED, on);
    controls.SetEnabled(kSend, on);
    EXPECT_EQ(controls.Enabled(kSend), on);
    EXPECT_EQ(IsWindowEnabled(window.Control(kSend)) != FALSE, on);
    controls.SetVisible(kTcpIpSetting, on);
    EXPECT_EQ(controls.Visible(kTcpIpSetting), on);
    EXPECT_EQ(IsWindowVisible(window.Control(kTcpIpSetting)) != FALSE, on);
  }

  struct ChoiceCase {
    int id;
    std::vector<std::string> choices;
    int chosen;
    std::vector<std::string> shown;  // a sorted list sorts
    std::string chosenText;
  };
  // chosen is an index into the list as given, and -1 chooses nothing. The port list sorts, so
  // item 0, COM3, ends up second and must still be the one chosen. The second baud rate case shows
  // that new choices replace the old ones.
  const ChoiceCase choiceCases[] = {
      {kPort, {"COM3", "COM1", "LPT1"}, 0, {"COM1", "COM3", "LPT1"}, "COM3"},
      {kBaudRate, {"9600", "115200", "38400"}, 1, {"9600", "115200", "38400"}, "115200"},
      {kBaudRate, {"9600"}, -1, {"9600"}, ""},
      {kPortType, {}, 0, {}, ""},
  };
  for (const ChoiceCase& c : choiceCases) {
    SCOPED_TRACE("control " + std::to_string(c.id));
    controls.SetChoices(c.id, c.choices, c.chosen);
    EXPECT_EQ(controls.Choices(c.id), c.shown);
    EXPECT_EQ(controls.ChosenText(c.id), c.chosenText);
  }

  // Values outside 0 to 100 are brought to the nearer end: 150 becomes 100 and -5 becomes 0.
  for (auto [asked, shown] : {std::pair{40, 40}, {150, 100}, {-5, 0}}) {
    controls.SetProgress(asked);
    EXPECT_EQ(controls.Progress(), shown);
    EXPECT_EQ(SendMessageW(window.Control(kProgressBar), PBM_GETPOS, 0, 0), shown);
  }
  controls.SetProgressText("Send data progress 2/3");
  EXPECT_EQ(testing::WindowText(window.Control(kProgressText)), L"Send data progress 2/3");

  // An id the dialog has not is no work.
  controls.SetText(4242, "x");
  EXPECT_EQ(controls.Text(4242), "");
  EXPECT_FALSE(controls.Checked(4242));
  EXPECT_EQ(controls.Choices(4242), std::vector<std::string>{});
}

TEST_F(SendDialogTest, TheBoxesAskOverTheWindowAndGiveTheAnswer) {
  SendDialogWindow window(glossa_);
  const DialogControls controls(window.Window());
  const std::string question = "Mark detection finished ?";
  for (auto [command, answer] : {std::pair{IDYES, true}, {IDNO, false}}) {
    std::wstring text;
    // Stays 0 if the box has no button with the id IDNO, as GetDlgItem then gives null.
    LONG style = 0;
    ModalAnswer answering(
        window.Window(), L"Kerfline-Multi",
        [&](HWND box) {
          text = testing::MessageBoxText(box);
          style = GetWindowLongW(GetDlgItem(box, IDNO), GWL_STYLE);
        },
        static_cast<WPARAM>(command));
    EXPECT_EQ(controls.AskYesNo(question, "Kerfline-Multi"), answer);
    ASSERT_TRUE(answering.Found());
    EXPECT_EQ(text, Widen(question));
    EXPECT_NE(style, 0) << "a No button";
  }
  std::wstring text;
  ModalAnswer answering(
      window.Window(), L"Bladesend", [&](HWND box) { text = testing::MessageBoxText(box); }, IDOK);
  controls.ShowMessage("Save Successful !", "Bladesend", MessageIcon::kNone);
  ASSERT_TRUE(answering.Found());
  EXPECT_EQ(text, L"Save Successful !");
}

TEST_F(SendDialogTest, TheSystemMenuItemOfString101OpensTheAboutBox) {
  SendDialogWindow window(glossa_);
  HMENU menu = GetSystemMenu(window.Window(), FALSE);
  ASSERT_NE(menu, nullptr);
  wchar_t text[64] = {};
  ASSERT_GT(GetMenuStringW(menu, kAboutCommand, text, 64, MF_BYCOMMAND), 0);
  EXPECT_EQ(std::wstring(text), glossa_.String(kAboutMenuString));
  EXPECT_EQ(GetMenuItemID(menu, GetMenuItemCount(menu) - 1), kAboutCommand) << "the last item";

  // The WM_SYSCOMMAND sent below returns only when the About box is closed, so the answering
  // thread has to be started first.
  std::wstring okText;
  ModalAnswer answering(
      window.Window(), L"\u5173\u4E8E Bladesend",
      [&](HWND box) { okText = testing::WindowText(GetDlgItem(box, IDOK)); }, IDOK);
  // As the system menu sends it (the low four bits are the system's own).
  SendMessageW(window.Window(), WM_SYSCOMMAND, kAboutCommand | 0x3, 0);
  EXPECT_TRUE(answering.Found());
  EXPECT_EQ(okText, L"\u786E\u5B9A");
  EXPECT_TRUE(window.Open());
}

TEST_F(SendDialogTest, Dialog132sPortListHoldsTheRecordsOneEmptyItem) {
  // The Win32 dialog manager alone leaves the record unapplied ...
  HWND plain = CreateDialogParamW(glossa_.Instance(), MAKEINTRESOURCEW(kTcpIpDialog), nullptr,
                                  PlainDialogProc, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(SendDlgItemMessageW(plain, kTcpIpPort, CB_GETCOUNT, 0, 0), 0);
  DestroyWindow(plain);

  // ... so the senders apply it, modeless and modal alike.
  HWND modeless = OpenTcpIpSettings(glossa_, nullptr);
  ASSERT_NE(modeless, nullptr);
  // One item of length 0 is an entry that is there but blank, which is not the same as an empty
  // list.
  EXPECT_EQ(SendDlgItemMessageW(modeless, kTcpIpPort, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessageW(modeless, kTcpIpPort, CB_GETLBTEXTLEN, 0, 0), 0);
  SendMessageW(modeless, WM_COMMAND, MAKEWPARAM(kTcpIpCancel, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(modeless));

  SendDialogWindow window(glossa_);
  for (auto [button, result] : {std::pair{kTcpIpOk, IDOK}, {kTcpIpCancel, IDCANCEL}}) {
    LRESULT count = -1;
    ModalAnswer answering(
        window.Window(), L"TCP/IP Setting",
        [&](HWND box) { count = SendDlgItemMessageW(box, kTcpIpPort, CB_GETCOUNT, 0, 0); },
        MAKEWPARAM(button, BN_CLICKED));
    EXPECT_EQ(window.RunTcpIpSettings(), result);
    ASSERT_TRUE(answering.Found());
    EXPECT_EQ(count, 1);
  }
}

TEST_F(SendDialogTest, ScreenshotsOfTheIdleWindowItsPreviewAndDialog132) {
  SendDialogWindow window(glossa_);
  SetWindowPos(window.Window(), nullptr, 16, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RunPendingMessages();
  ASSERT_TRUE(SaveScreenshot(window.Window(), "senddialog-idle.png"));

  // A strip job's scene in the preview frame: two strips, a seam, mark boxes, the holder path.
  sender::PreviewScene scene;
  scene.extent = {0, 0, 4000, 6000};
  // The outline of the first strip runs from y 400 to 2600, that of the second from 3400 to 5600,
  // and the seam at 3000 lies between. Both outlines end on their first point, which closes them.
  // The line from (400, 400) to (2000, 3400) in the second part joins the end of the first outline
  // to the start of the second.
  scene.parts.push_back({1,
                         "f1.plt",
                         {{{400, 400}, {3600, 400}, {3600, 2600}, {400, 2600}, {400, 400}}},
                         {},
                         PlotBox{100, 100, 300, 300},
                         {{{440, 360}, {3640, 360}}}});
  scene.parts.push_back({2,
                         "f2.plt",
                         {{{2000, 3400}, {3600, 5600}, {400, 5600}, {2000, 3400}}},
                         {{{400, 400}, {2000, 3400}}},
                         PlotBox{100, 5700, 300, 5900},
                         {}});
  scene.seams.push_back({1, {0, 3000}, {4000, 3000}});
  window.SetPreviewScene(scene);
  RunPendingMessages();
  ASSERT_TRUE(SaveScreenshot(window.Window(), "senddialog-preview.png"));
  // Inside the frame the scene's white sheet, the frame itself black.
  RECT frame;
  GetWindowRect(window.Control(kPreview), &frame);
  HDC screen = GetDC(nullptr);
  // The pixels are read from the screen, so the window must be visible and uncovered. The left
  // edge halfway down is frame; two pixels in from the corner is past it, on the sheet.
  EXPECT_EQ(GetPixel(screen, frame.left, (frame.top + frame.bottom) / 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(screen, frame.left + 2, frame.top + 2), RGB(0xFF, 0xFF, 0xFF));
  ReleaseDC(nullptr, screen);

  HWND settings = OpenTcpIpSettings(glossa_, nullptr);
  ASSERT_NE(settings, nullptr);
  SetWindowPos(settings, HWND_TOP, 700, 16, 0, 0, SWP_NOSIZE);
  RunPendingMessages();
  ASSERT_TRUE(SaveScreenshot(settings, "tcpip-setting.png"));
  // OpenTcpIpSettings gives a bare handle that no object closes, so the test destroys the window
  // itself.
  DestroyWindow(settings);
}

}  // namespace
}  // namespace kerfline::senddialog
