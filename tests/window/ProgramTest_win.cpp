// Kerfline.exe itself, run from a program folder of its own and driven from outside like a user.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/WindowDriver_win.h"

namespace {

// Runs a copy of Kerfline.exe as a separate process and checks its windows, its resources, what it
// starts and what it deletes on closing. The fixture builds a new program folder for each test and
// points the .html association at a recorder in that folder, so opened pages end up in a log.
// Tests that need the window call StartToolbar first, because the helpers search by the process
// and toolbar handles it stores. Input goes in as real clicks or posted messages, and results are
// polled for, since the program runs on its own time. TearDown ends the process before it removes
// the folder.
const std::wstring kNoDocument =
    L"Unable to detect the effective current document,please close the redundant document or "
    L"restart the computer.";

using kerfline::testing::Click;
using kerfline::testing::FindWindowOf;
using kerfline::testing::Narrow;
using kerfline::testing::OwnFolder;
using kerfline::testing::RemoveFolder;
using kerfline::testing::WaitFor;
using kerfline::testing::WindowText;

// Binary mode writes the bytes as given, with no line end translation. An existing file of that
// name is replaced.
void WriteText(const std::wstring& path, const std::string& content) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

// Asks for attributes instead of opening the file, so a file locked by another process still
// counts as there. A folder counts too.
bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// ShellExecute's "open" of an .html page runs this command, so that the test sees every open.
class PageViewerAssociation {
 public:
  // Notes the present default of .html before overwriting it, so that the destructor can put it
  // back. The class named here has no command until Use is called, so Use has to come before a
  // page is opened.
  PageViewerAssociation() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".html", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      wchar_t value[256] = {};
      // The size goes in as bytes, not characters: 256 wide characters are 512 bytes.
      DWORD size = sizeof value;
      if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) ==
          ERROR_SUCCESS) {
        saved_ = value;
        hadValue_ = true;
      }
      RegCloseKey(key);
    }
    SetDefault(L".html", kClass);
  }
  // Points .html back first and deletes the test's class afterwards, so .html does not name a
  // deleted class in between. Where no default was read, the value is removed, because an empty
  // string would not be the same as no value.
  ~PageViewerAssociation() {
    if (hadValue_) {
      SetDefault(L".html", saved_);
    } else {
      HKEY key;
      if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".html", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, nullptr);
        RegCloseKey(key);
      }
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kClass);
  }
  // Called for each test, since each has its own folder; the new command replaces the last one.
  // The quotes around %1 keep a path with a space, such as "add nodes.html", in one argument, and
  // they show up again in the recorded line that the help test expects.
  void Use(const std::wstring& viewer) {
    SetDefault(std::wstring(kClass) + L"\\shell\\open\\command", L"\"" + viewer + L"\" \"%1\"");
  }

 private:
  static constexpr const wchar_t* kClass = L"KerflineTest.HelpPage";
  // Writes the unnamed default value of a key. RegCreateKeyExW opens the key or creates it with
  // any missing parents, so "\\shell\\open\\command" needs one call only. The function must return
  // void, because ASSERT_EQ leaves it with a plain return.
  static void SetDefault(const std::wstring& keyName, const std::wstring& value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The byte count of a REG_SZ includes the terminating zero: the 21 characters of kClass are
    // stored as 22 * 2 = 44 bytes.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  std::wstring saved_;
  bool hadValue_ = false;
};

// Fixture that owns the program folder, the process handles and the toolbar's window handle for
// one test. The .html association is shared by the whole suite, so the registry is saved once and
// restored once.
class ProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { association_ = new PageViewerAssociation(); }
  static void TearDownTestSuite() { delete association_; }

  void SetUp() override {
    // A program folder of its own: Kerfline.exe, the tutorial players, the help pages.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static int count = 0;
    // GetTempPathW returns a path that ends in a backslash, so none is added. The process id
    // separates test programs running at the same time and the counter separates tests in one run:
    // process 4711 gives "kerfline-window-4711-1", then "-2".
    folder_ = std::wstring(temp) + L"kerfline-window-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(++count);
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\Help").c_str(), nullptr);
    const std::wstring bin = OwnFolder();
    ASSERT_TRUE(
        CopyFileW((bin + L"\\Kerfline.exe").c_str(), (folder_ + L"\\Kerfline.exe").c_str(), FALSE));
    // The stand-in tutorial players (in a folder of their own) note their start in the work
    // folder's starts.log.
    for (const wchar_t* name : {L"lesson1.exe", L"lesson2.exe", L"lesson3.exe", L"lesson4.exe"}) {
      ASSERT_TRUE(CopyFileW((bin + L"\\standin\\" + name).c_str(), (folder_ + L"\\" + name).c_str(),
                            FALSE));
    }
    ASSERT_TRUE(CopyFileW((bin + L"\\window_recorder.exe").c_str(),
                          (folder_ + L"\\pageviewer.exe").c_str(), FALSE));
    startsLog_ = std::wstring(temp) + L"Kerfline-CUT-8.4.2\\starts.log";
    // This log lies outside the test's own folder and outlives it, so the lines already there are
    // counted first. With 12 old lines, Started begins at index 12.
    startsSeen_ = ReadLines(startsLog_).size();
    WriteText(folder_ + L"\\Help\\add nodes.html", "<p>nodes</p>");
    WriteText(folder_ + L"\\Help\\Product Help.html", "<p>help</p>");
    association_->Use(folder_ + L"\\pageviewer.exe");
  }

  void TearDown() override {
    // A test that did not call StartToolbar has no process, and only its folder is removed.
    if (process_.hProcess) {
      // A wait of zero only asks whether the process still runs. If so, it gets ten seconds to
      // close by itself and is then terminated, because Windows does not delete the file of a
      // running program and RemoveFolder would leave it behind.
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        if (toolbar_) PostMessageW(toolbar_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) {
          TerminateProcess(process_.hProcess, 1);
        }
      }
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    RemoveFolder(folder_);
  }

  // Starts Kerfline.exe from its folder, with another folder as the current directory.
  void StartToolbar() {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets a buffer of its own instead of a
    // literal. The quotes keep a temp path with spaces in one piece.
    std::wstring commandLine = L"\"" + folder_ + L"\\Kerfline.exe\"";
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    // The Windows folder as current directory makes the help and tutorial tests meaningful: a
    // program looking for its files relative to the current directory would not find them.
    ASSERT_TRUE(CreateProcessW((folder_ + L"\\Kerfline.exe").c_str(), commandLine.data(), nullptr,
                               nullptr, FALSE, 0, nullptr, windows, &startup, &process_));
    toolbar_ =
        WaitFor<HWND>([&] { return FindWindowOf(process_.dwProcessId, L"KerflineToolbar"); });
    ASSERT_NE(toolbar_, nullptr) << "the toolbar window did not appear";
  }

  HWND Image(int id) { return GetDlgItem(toolbar_, id); }

  RECT ClientRectOf(HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    // A RECT is laid out as two POINTs, so a count of 2 converts both corners from screen to
    // toolbar client coordinates.
    MapWindowPoints(nullptr, toolbar_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  HWND PopupMenu(int milliseconds = 20000) {
    // #32768 is the system's window class for menus. The result is null when the time runs out, so
    // a short limit also serves to check that no menu opens.
    return WaitFor<HWND>([&] { return FindWindowOf(process_.dwProcessId, L"#32768"); },
                         milliseconds);
  }
  // Clicks the help button and waits for its menu. A synthetic click the X server lets go of on
  // a loaded machine is clicked again, twice at most; a toolbar that opens no menu still fails.
  HWND ClickForPopupMenu() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Click(Image(4));
      if (HWND menu = PopupMenu(7000)) return menu;
    }
    return nullptr;
  }
  HWND FindMessageBox() {
    return WaitFor<HWND>([&] { return FindWindowOf(process_.dwProcessId, L"#32770"); });
  }
  // Keys as the menu's own loop reads them: arrows go down, Return chooses.
  void PressKeys(const std::wstring& keys) {
    for (wchar_t key : keys) {
      if (key == L'\r') {
        // The messages go to the toolbar because an open menu runs its loop on the owner's thread
        // and takes them from that queue. Return is posted as a character, the other keys as down
        // and up.
        PostMessageW(toolbar_, WM_CHAR, L'\r', 1);
      } else {
        // Any character other than v, > and Return becomes Escape, which is how the "\x1b" of the
        // menu test works.
        const WPARAM code = key == L'v' ? VK_DOWN : key == L'>' ? VK_RIGHT : VK_ESCAPE;
        PostMessageW(toolbar_, WM_KEYDOWN, code, 1);
        PostMessageW(toolbar_, WM_KEYUP, code, 0xC0000001);
      }
    }
  }

  static std::vector<std::string> ReadLines(const std::wstring& path) {
    // A file that does not exist yet gives no lines, which lets callers poll before anything was
    // logged. Binary mode leaves the carriage returns in, so they are cut off below. Empty lines
    // are kept, so that indexes match the earlier count.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // What this test started: the tutorial players by name, from the lines they added to the work
  // folder's starts.log (they also name the job files they find there), then the page viewer's
  // "pageviewer.exe|arguments".
  std::vector<std::string> Started() {
    std::vector<std::string> started;
    const auto starts = ReadLines(startsLog_);
    for (size_t i = startsSeen_; i < starts.size(); ++i) {
      // Keeps the text before the first space. Without a space, find gives npos and substr returns
      // the whole line.
      started.push_back(starts[i].substr(0, starts[i].find(' ')));
    }
    for (const std::string& line : ReadLines(folder_ + L"\\recorder.log")) {
      started.push_back(line);
    }
    return started;
  }

  // "2+ 4+ 7-": which of Image2, Image4, Image7 are visible and enabled, and the outer width.
  std::string State() {
    std::string state;
    for (int id : {2, 4, 7}) {
      // A hidden picture shows "-" whether enabled or not, and "d" means visible but disabled. The
      // toolbar at rest gives "2+ 4+ 7- 75".
      state += std::to_string(id) +
               (IsWindowVisible(Image(id)) ? (IsWindowEnabled(Image(id)) ? "+" : "d") : "-") + " ";
    }
    RECT outer;
    GetWindowRect(toolbar_, &outer);
    return state + std::to_string(outer.right - outer.left);
  }

  // What is on the screen when a step did not happen: for the failure message.
  std::string Situation() {
    std::string situation = "started:";
    for (const std::string& line : Started()) situation += " [" + line + "]";
    // Looks once without waiting, so the message describes the moment of the failure.
    situation += FindWindowOf(process_.dwProcessId, L"#32768") ? "; a menu is up" : "; no menu";
    if (HWND box = FindWindowOf(process_.dwProcessId, L"#32770")) {
      situation += "; message box: " + Narrow(WindowText(GetDlgItem(box, 0xFFFF)));
    }
    return situation + "; toolbar " + State();
  }

  static bool HostClassRegistered() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{0EAE0001-8583-4382-B9A1-4BDF347594AC}", 0,
                      KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }

  static PageViewerAssociation* association_;
  std::wstring folder_;
  std::wstring startsLog_;
  size_t startsSeen_ = 0;
  PROCESS_INFORMATION process_ = {};
  HWND toolbar_ = nullptr;
};

PageViewerAssociation* ProgramTest::association_ = nullptr;

std::string Text(const RECT& r) {
  std::ostringstream text;
  // Position, then size: the corners 60,153 and 135,203 give "60,153 75x50".
  text << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
  return text.str();
}

TEST_F(ProgramTest, TheWindowFloatsOnTopAtItsPlaceWithItsFourPictures) {
  StartToolbar();
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96) << "the figures are those of 96 dpi";
  ReleaseDC(nullptr, screen);

  // 900, 2300 twips; client 1035 x 660 twips in a fixed dialog frame.
  RECT outer, client;
  GetWindowRect(toolbar_, &outer);
  GetClientRect(toolbar_, &client);
  // At 96 dpi a pixel is 15 twips: 900 / 15 = 60 and 2300 / 15 = 153.3, cut to 153. The client
  // area is 1035 / 15 = 69 by 660 / 15 = 44, and the frame adds 3 pixels on each side.
  EXPECT_EQ(Text(outer), "60,153 75x50");
  EXPECT_EQ(Text(client), "0,0 69x44");

  const LONG_PTR style = GetWindowLongPtrW(toolbar_, GWL_STYLE);
  const LONG_PTR exStyle = GetWindowLongPtrW(toolbar_, GWL_EXSTYLE);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. Equality on the masked bits therefore proves
  // that the border, system menu and size buttons are absent, not just that the dialog frame is
  // present.
  EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                     WS_POPUP),
            WS_DLGFRAME | WS_POPUP);
  EXPECT_EQ(WindowText(toolbar_), L"");
  EXPECT_EQ(GetMenu(toolbar_), nullptr);
  EXPECT_EQ(SendMessageW(toolbar_, WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_EQ(SendMessageW(toolbar_, WM_GETICON, ICON_SMALL, 0), 0);
  // No taskbar button: a tool window, never an app window.
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(exStyle & WS_EX_APPWINDOW);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);

  // A window that comes up afterwards, active, still goes below the toolbar.
  HWND other = CreateWindowExW(0, L"Static", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  bool otherBelow = false;
  // GW_HWNDNEXT walks down the z-order, so meeting the other window on the way from the toolbar
  // means it lies below.
  for (HWND below = GetWindow(toolbar_, GW_HWNDNEXT); below;
       below = GetWindow(below, GW_HWNDNEXT)) {
    otherBelow = otherBelow || below == other;
  }
  EXPECT_TRUE(otherBelow);
  DestroyWindow(other);

  std::map<int, std::string> children;
  for (HWND child = GetWindow(toolbar_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children[GetDlgCtrlID(child)] = Text(ClientRectOf(child)) +
                                    (IsWindowVisible(child) ? " visible" : " hidden") +
                                    (IsWindowEnabled(child) ? " enabled" : " disabled");
  }
  EXPECT_EQ(children, (std::map<int, std::string>{
                          {2, "7,8 32x32 visible enabled"},      // Image2 100, 120, 480 x 480
                          {4, "40,11 24x24 visible enabled"},    // Image4 600, 165, 360 x 360
                          {7, "0,10 173x24 hidden enabled"},     // Image7 0, 150, 2595 x 360
                          {8, "32,40 32x32 hidden enabled"}}));  // Image_AddNode 480, 600
}

TEST_F(ProgramTest, ThePicturesAndTextsAreInTheProgramFile) {
  // Loaded as data, none of the program's code runs, so this test needs no toolbar.
  HMODULE program = LoadLibraryExW((folder_ + L"\\Kerfline.exe").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr);
  // The application icon: the first icon group, five 8-bit images.
  HRSRC group =
      FindResourceW(program, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
  ASSERT_NE(group, nullptr);
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(program, group)));
  // An icon group starts with three 16-bit fields, the count being the third, at offset 4. Entries
  // of 14 bytes follow from offset 6, so the third one starts at 6 + 28 = 34.
  const WORD count = *reinterpret_cast<const WORD*>(bytes + 4);
  std::string images;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* entry = bytes + 6 + 14 * i;  // width, height, colours, reserved, planes, bits ...
    // The width is a single byte, in which 256 is stored as 0.
    const int size = entry[0] == 0 ? 256 : entry[0];
    images += std::to_string(size) + ":" +
              std::to_string(*reinterpret_cast<const WORD*>(entry + 6)) + " ";
  }
  EXPECT_EQ(images, "16:8 32:8 48:8 64:8 128:8 ");

  const auto bitmapSize = [&](int id) {
    HBITMAP bitmap =
        static_cast<HBITMAP>(LoadImageW(program, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
    // Zeroed, so a bitmap that fails to load gives "0x0" and a clear mismatch.
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    DeleteObject(bitmap);
    return std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight);
  };
  const auto iconSize = [&](int id) {
    HRSRC icons =
        FindResourceW(program, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_GROUP_ICON));
    const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(program, icons)));
    // Bytes 6 and 7 are the width and height of the group's first image.
    return std::to_string(dir[6]) + "x" + std::to_string(dir[7]);
  };
  EXPECT_EQ(iconSize(301), "32x32");     // the cut button
  EXPECT_EQ(iconSize(302), "24x24");     // the help button
  EXPECT_EQ(bitmapSize(311), "173x24");  // the busy banner
  EXPECT_EQ(bitmapSize(312), "32x32");   // the add-node picture
  wchar_t text[128] = {};
  LoadStringW(program, 218, text, 128);
  EXPECT_EQ(std::wstring(text), L"Please check if the contour exists!");
  FreeLibrary(program);
}

TEST_F(ProgramTest, TheHelpButtonPopsUpItsMenuForTheLeftButtonOnly) {
  StartToolbar();
  HWND help = Image(4);
  Click(help, /*right=*/true);
  // Passing means waiting out the whole limit, hence 1.5 seconds instead of the usual twenty.
  EXPECT_EQ(PopupMenu(1500), nullptr) << "a right click opened a menu";
  EXPECT_FALSE(GetWindowLongPtrW(help, GWL_STYLE) & WS_BORDER);

  Click(help);
  HWND menu = PopupMenu();
  ASSERT_NE(menu, nullptr) << "a left click opened no menu";
  // While the menu is up the button looks pressed.
  EXPECT_TRUE(GetWindowLongPtrW(help, GWL_STYLE) & WS_BORDER);
  PressKeys(L"\x1b");
  EXPECT_TRUE(WaitFor<bool>([&] { return !IsWindowVisible(menu); }));
  EXPECT_TRUE(WaitFor<bool>([&] { return !(GetWindowLongPtrW(help, GWL_STYLE) & WS_BORDER); }));
  EXPECT_TRUE(Started().empty());
}

TEST_F(ProgramTest, EachHelpItemStartsItsTutorialOrOpensItsPage) {
  StartToolbar();
  const std::string folder = Narrow(folder_);
  struct Case {
    const wchar_t* keys;  // v down, > into the submenu, \r choose
    std::string started;
  };
  // "v>vv\r" goes down to the first item, right into its submenu, where the first entry is then
  // selected, and down twice to the third. The page cases come last because Started lists players
  // before pages, and the check below takes the last line as the newest.
  const Case cases[] = {
      {L"v>\r", "lesson1.exe"},
      {L"v>v\r", "lesson2.exe"},
      {L"v>vv\r", "lesson3.exe"},
      {L"v>vvv\r", "lesson4.exe"},
      {L"v>vvvv\r", "pageviewer.exe|\"" + folder + "\\Help\\add nodes.html\""},
      {L"vv\r", "pageviewer.exe|\"" + folder + "\\Help\\Product Help.html\""},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started);
    // A click of its own, not the second half of a double click with the one before.
    if (seen > 0) Sleep(GetDoubleClickTime() + 50);
    HWND menu = ClickForPopupMenu();
    ASSERT_NE(menu, nullptr) << Situation();
    PressKeys(c.keys);
    std::vector<std::string> log;
    WaitFor<bool>([&] {
      log = Started();
      return log.size() > seen;
    });
    // Exactly one more line than before: a key sequence that started two things fails here.
    ASSERT_EQ(log.size(), seen + 1) << Situation();
    EXPECT_EQ(log.back(), c.started);
    seen = log.size();
    // The border goes when the menu has closed, so the next case does not click while this menu is
    // still up.
    EXPECT_TRUE(
        WaitFor<bool>([&] { return !(GetWindowLongPtrW(Image(4), GWL_STYLE) & WS_BORDER); }));
  }
}

TEST_F(ProgramTest, AMissingTutorialIsReportedAndTheToolbarGoesOn) {
  ASSERT_TRUE(DeleteFileW((folder_ + L"\\lesson4.exe").c_str()));
  StartToolbar();
  ASSERT_NE(ClickForPopupMenu(), nullptr);
  PressKeys(L"v>vvv\r");
  HWND box = FindMessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), L"Kerfline");
  EXPECT_EQ(
      Narrow(WindowText(GetDlgItem(box, 0xFFFF))),
      "The tutorial could not be started.\r\nFile not found: " + Narrow(folder_) + "\\lesson4.exe");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor<bool>([&] { return !IsWindow(box); }));
  EXPECT_TRUE(IsWindow(toolbar_));
  EXPECT_EQ(State(), "2+ 4+ 7- 75");
}

TEST_F(ProgramTest, WithoutTheHostEveryCutCommandShowsTheMessageAndEndsReady) {
  // With a host class registered the commands may reach a host, and the expected message would not
  // be certain.
  if (HostClassRegistered()) GTEST_SKIP() << "a host application class is registered here";
  StartToolbar();
  const std::vector<std::pair<std::string, std::function<void()>>> ways = {
      {"CutPolt", [&] { PostMessageW(toolbar_, WM_COMMAND, MAKEWPARAM(201, 0), 0); }},
      {"Contourout", [&] { PostMessageW(toolbar_, WM_COMMAND, MAKEWPARAM(202, 0), 0); }},
      {"Image2 left", [&] { Click(Image(2)); }},
      {"Image2 right", [&] { Click(Image(2), /*right=*/true); }},
  };
  for (const auto& [name, start] : ways) {
    SCOPED_TRACE(name);
    start();
    HWND box = FindMessageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"Kerfline");
    EXPECT_EQ(WindowText(GetDlgItem(box, 0xFFFF)), kNoDocument);
    // Checked while the box is still up: the busy banner, Image7, is already hidden and both
    // buttons are enabled before the user answers.
    EXPECT_EQ(State(), "2+ 4+ 7- 75");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor<bool>([&] { return !IsWindow(box); }));
  }
  EXPECT_EQ(State(), "2+ 4+ 7- 75");
}

TEST_F(ProgramTest, ClosingDeletesTheFourFilesOthersLeaveBesideIt) {
  for (const wchar_t* name :
       {L"dbposxy.txt", L"dbposxy1.txt", L"TB25.txt", L"TBHeight.txt", L"keep.txt"}) {
    WriteText(folder_ + L"\\" + name, "left by another program");
  }
  StartToolbar();
  // Posted, not sent, so the test does not block while the program shuts down and the wait below
  // can time out.
  PostMessageW(toolbar_, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process_.hProcess, 15000), WAIT_OBJECT_0);
  // Starts at 1, so that a failed query cannot pass for a clean exit.
  DWORD code = 1;
  GetExitCodeProcess(process_.hProcess, &code);
  EXPECT_EQ(code, 0u);
  std::string left;
  for (const wchar_t* name :
       {L"dbposxy.txt", L"dbposxy1.txt", L"TB25.txt", L"TBHeight.txt", L"keep.txt"}) {
    if (Exists(folder_ + L"\\" + name)) left += Narrow(name) + " ";
  }
  // keep.txt is the control: it shows that closing removes the four named files and not every text
  // file in the folder.
  EXPECT_EQ(left, "keep.txt ");
}

}  // namespace
