// Bladesend's and Kerfline-Multi's window in the test's process on a work folder of the test, sending to a cutter on the loopback: the session's bytes, the strips asked, sent and deleted, Cannel and the close box mid-send, and what cannot be sent shown as its message.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "glossa/SenderStrings.h"
#include "platform/win32/Win32Window.h"
#include "senddialog/win32/SendWindow.h"
#include "sender/SendSession.h"
#include "tests/sender/SenderTestSupport.h"
#include "tests/sender/SessionBytes.h"
#include "tests/support/LoopbackCutter.h"
#include "tests/support/Screenshot_win.h"
#include "tests/support/WindowDriver_win.h"

namespace kerfline::senddialog {
namespace {

using test::SaveScreenshot;
using sender::WorkFolder;
using testing::FindOwnedBox;
using testing::LoopbackCutter;
using testing::MessageBoxText;
using testing::Narrow;
using testing::OwnFolder;
using testing::WaitFor;
using testing::WindowText;
using win32::Widen;

constexpr const char* kSingleConfig =
    "[SYS]\r\nLANG=EN\r\n[ADVANCE]\r\nLENGTH=800\r\nWIDTH=400\r\n";
// A frame and a star in it, in plotter units: something to see in the preview.
constexpr const char* kStarJob =
    "DB0,0,4000,3000;\r\nPU0,0;PD4000,0,4000,3000,0,3000,0,0;PU2000,300;"
    "PD2650,2500,900,1150,3100,1150,1350,2500,2000,300;";

std::string WithPort(std::string config, const std::string& port) {
  return config + "[SENDER]\r\nPORT=" + port + "\r\n";
}

std::wstring ProgressText(HWND dialog) { return WindowText(GetDlgItem(dialog, kProgressText)); }

bool WaitForProgressText(HWND dialog, const std::wstring& start, int milliseconds = 60000) {
  return WaitFor<bool>([&] { return ProgressText(dialog).rfind(start, 0) == 0; }, milliseconds);
}

// Answers the box with this text, once it is up, and waits until it is gone; false when none
// came.
bool Answer(HWND dialog, const std::wstring& text, int command) {
  HWND box = WaitFor<HWND>([&] { return FindOwnedBox(dialog, text); });
  if (!box) return false;
  PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(command), 0);
  return WaitFor<bool>([&] { return !IsWindow(box); });
}

void Click(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// What SendSession sends for the folder as it is, with its saved settings.
std::string SessionBytes(const WorkFolder& work, JobChoice choice, int32_t parts = -1) {
  return sender::SessionBytes(work.folder.Path(), choice, parts);
}

class SendWindowTest : public ::testing::Test {
 protected:
  // The window on the work folder; its loop runs on this thread while drive acts as the user on
  // another. Once drive is done, whatever box is still up is answered and the window closed,
  // so that the loop ends even when the test failed.
  void RunDriven(const WorkFolder& work, JobChoice choice,
                 const std::function<void(HWND dialog)>& drive) {
    SendDialogSetup setup;
    setup.workFolder = work.folder.Path();
    setup.choice = choice;
    setup.listPorts = [] { return std::vector<std::string>{"COM1"}; };
    SendWindow window(glossa_, std::move(setup),
                      choice == JobChoice::kSingle ? "Bladesend" : "Kerfline-Multi");
    HWND dialog = window.Window().Window();
    std::thread user([&] {
      drive(dialog);
      for (int round = 0; round < 3000 && IsWindow(dialog); ++round) {
        if (HWND box = FindOwnedBox(dialog)) {
          PostMessageW(box, WM_COMMAND, IDNO, 0);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
        } else if (round % 50 == 0) {
          PostMessageW(dialog, WM_CLOSE, 0, 0);
        }
        Sleep(20);
      }
    });
    window.Open();
    window.Run();
    user.join();
  }

  GlossaLibrary glossa_ = GlossaLibrary::Load(OwnFolder());
};

TEST_F(SendWindowTest, BladesendSendsToThePortSavedWhatTheSessionSends) {
  LoopbackCutter cutter;
  WorkFolder work;
  work.Write("Config.ini", WithPort(kSingleConfig, cutter.Port()));
  work.Write("Bladesend1.tmp", kStarJob);
  const std::string expected = SessionBytes(work, JobChoice::kSingle);
  ASSERT_FALSE(expected.empty());

  std::wstring portType, tcpButton, after;
  bool buttonShown = false, addressShown = true, sent = false;
  RunDriven(work, JobChoice::kSingle, [&](HWND dialog) {
    const DialogControls controls(dialog);
    portType = Widen(controls.ChosenText(kPortType));
    tcpButton = WindowText(GetDlgItem(dialog, kTcpIpSetting));
    buttonShown = IsWindowVisible(GetDlgItem(dialog, kTcpIpSetting)) != FALSE;
    addressShown = IsWindowVisible(GetDlgItem(dialog, kIpAddress)) != FALSE;
    // The preview frame shows the job once the window has painted.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SaveScreenshot(dialog, "sendwindow-idle.png");
    Click(dialog, kSend);
    sent = WaitForProgressText(dialog, L"Sent ");
    after = ProgressText(dialog);
  });

  EXPECT_EQ(portType, L"TCP/IP");
  EXPECT_TRUE(buttonShown) << "dialog 132 is reachable";
  EXPECT_EQ(tcpButton, L"127.0.0.1");
  EXPECT_FALSE(addressShown);
  ASSERT_TRUE(sent) << Narrow(after);
  EXPECT_EQ(after, L"Sent " + std::to_wstring(expected.size()) + L" of " +
                       std::to_wstring(expected.size()) + L" bytes");
  EXPECT_EQ(cutter.Received(), expected);
  EXPECT_FALSE(work.Exists("Bladesend1.tmp")) << "the job reached the cutter";
}

TEST_F(SendWindowTest, KerflineMultiAsksBeforeEachStripAndSendsTheStripsSaidYesTo) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // to "Mark detection finished ?" in turn
    int32_t stripsSent;
    std::vector<const char*> kept, deleted;
  };
  const Case cases[] = {
      {"Yes to all three", {IDYES, IDYES, IDYES}, 3, {}, {"f1.plt", "f2.plt", "f3.plt", "MS.plt"}},
      {"No at strip 2", {IDYES, IDNO}, 1, {"f2.plt", "f3.plt", "MS.plt"}, {"f1.plt"}},
  };
  const std::wstring question = Widen(SenderMessage(sender::kMarkDetectionFinished));
  ASSERT_EQ(question, L"Mark detection finished ?");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackCutter cutter;
    WorkFolder work;
    work.MultiSegmentJob();
    work.Write("Config.ini",
               WithPort("[SYS]\r\nLANG=EN\r\n[PLT]\r\nNUM=3\r\nDelete=3\r\n[ADVANCE]\r\n"
                        "LENGTH=6000\r\nWIDTH=4000\r\n",
                        cutter.Port()));
    const std::string expected = SessionBytes(work, JobChoice::kMultiSegment, c.stripsSent);

    size_t answered = 0;
    bool ended = false, askedMore = true;
    RunDriven(work, JobChoice::kMultiSegment, [&](HWND dialog) {
      Click(dialog, kSend);
      // Each box answered from this thread while the window's loop runs on the test's.
      for (const int answer : c.answers) {
        if (!Answer(dialog, question, answer)) return;
        ++answered;
      }
      ended = WaitForProgressText(dialog, c.stripsSent == 3 ? L"Sent " : L"Strip 2 not sent");
      askedMore = FindOwnedBox(dialog, question) != nullptr;
    });

    EXPECT_EQ(answered, c.answers.size());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(askedMore);
    // Strip by strip in order, as the session sends them.
    EXPECT_EQ(cutter.Received(), expected);
    for (const char* name : c.kept) EXPECT_TRUE(work.Exists(name)) << name;
    for (const char* name : c.deleted) EXPECT_FALSE(work.Exists(name)) << name;
  }
}

TEST_F(SendWindowTest, CannelOrTheCloseBoxMidSendLiftsThePenAndKeepsTheJob) {
  struct Case {
    const char* name;
    bool closeBox;  // else "Cannel"
  };
  const Case cases[] = {{"Cannel", false}, {"the close box", true}};
  const std::string job = "DB0,0,40000,8000;\r\n" + sender::LargeDrawing(1000000).substr(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As a cutter busy cutting: 1 KB every 20 ms, until the test has clicked.
    LoopbackCutter cutter(LoopbackCutter::Behaviour::kRecord,
                          LoopbackCutter::Slowly{1024, std::chrono::milliseconds(20)});
    WorkFolder work;
    work.Write("Config.ini", WithPort(kSingleConfig, cutter.Port()));
    work.Write("Bladesend1.tmp", job);

    int midway = -1;
    bool ended = false, openAfter = false;
    std::wstring during, after;
    RunDriven(work, JobChoice::kSingle, [&](HWND dialog) {
      Click(dialog, kSend);
      HWND bar = GetDlgItem(dialog, kProgressBar);
      midway = WaitFor<int>([&] {
        const int percent = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
        return percent >= 1 && percent <= 90 ? percent : 0;
      });
      during = ProgressText(dialog);
      if (HWND box = FindOwnedBox(dialog)) during += L" / a box: " + MessageBoxText(box);
      if (!c.closeBox) {
        // Painted whole first: the window's thread paints while the send goes on its own.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(dialog, "sendwindow-sending.png");
      }
      if (c.closeBox) {
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      } else {
        Click(dialog, kCannel);
      }
      // What the cutter still holds comes out quickly now, the pen-up last.
      cutter.ReadFast();
      if (c.closeBox) {
        ended = WaitFor<bool>([&] { return !IsWindow(dialog); }, 60000);
      } else {
        ended = WaitForProgressText(dialog, L"Cancelled");
        after = ProgressText(dialog);
        openAfter = IsWindow(dialog) != FALSE;
      }
    });

    EXPECT_GT(midway, 0) << "the bar was part-filled; " << Narrow(during);
    EXPECT_TRUE(ended);
    if (!c.closeBox) {
      EXPECT_EQ(after, L"Cancelled: the command under way was closed and the pen lifted");
      EXPECT_TRUE(openAfter) << "Cannel during a send only stops it";
    }
    const std::string received = cutter.Received();
    EXPECT_LT(received.size(), job.size()) << "stopped before the job's end";
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received.substr(received.size() - 3), "PU;") << "the pen up last";
    EXPECT_TRUE(work.Exists("Bladesend1.tmp")) << "the job stays for a later send";
  }
}

// A TCP port nothing listens on: taken from the system, then let go.
std::string ClosedPort() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
  const uint16_t number = acceptor.local_endpoint().port();
  acceptor.close();
  return "tcp:127.0.0.1:" + std::to_string(number);
}

TEST_F(SendWindowTest, WhatCannotBeSentIsItsMessage) {
  struct Case {
    const char* name;
    std::function<void(const WorkFolder&)> prepare;
    bool send;  // the message comes at Send; else as the window opens, and the window closes
    uint32_t message;
  };
  HANDLE held = INVALID_HANDLE_VALUE;
  const Case cases[] = {
      {"a port that cannot be opened",
       [](const WorkFolder& w) {
         w.Write("Config.ini", WithPort(kSingleConfig, ClosedPort()));
         w.Write("Bladesend1.tmp", kStarJob);
       },
       true, sender::kUnknownPort},
      {"no job", [](const WorkFolder& w) { w.Write("Config.ini", kSingleConfig); }, false,
       sender::kNoPltFile},
      {"no Config.ini", [](const WorkFolder& w) { w.Write("Bladesend1.tmp", kStarJob); }, false,
       sender::kKerflineMissing},
      {"a second sender",
       [&held](const WorkFolder& w) {
         w.Write("Config.ini", kSingleConfig);
         w.Write("Bladesend1.tmp", kStarJob);
         // Another sender's lock: the file open with no sharing.
         held =
             CreateFileW(Widen(w.Path(sender::kLockFileName)).c_str(), GENERIC_READ | GENERIC_WRITE,
                         0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
       },
       false, sender::kAlreadyRunning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkFolder work;
    c.prepare(work);
    const std::wstring text = Widen(SenderMessage(c.message));
    bool shown = false, closed = false, stays = false;
    RunDriven(work, JobChoice::kSingle, [&](HWND dialog) {
      if (c.send) Click(dialog, kSend);
      shown = Answer(dialog, text, IDOK);
      if (c.send) {
        stays = WaitForProgressText(dialog, L"Send data progress: nothing was sent") &&
                IsWindow(dialog);
      } else {
        closed = WaitFor<bool>([&] { return !IsWindow(dialog); });
      }
    });
    if (held != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
    EXPECT_TRUE(shown) << Narrow(text);
    if (c.send) {
      EXPECT_TRUE(stays) << "the window stays for another try";
      EXPECT_TRUE(work.Exists("Bladesend1.tmp"));
    } else {
      EXPECT_TRUE(closed);
    }
  }
}

}  // namespace
}  // namespace kerfline::senddialog
