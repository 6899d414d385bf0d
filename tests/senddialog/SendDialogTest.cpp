// The send window without a window: a recording view, the send inline or on a thread, the line in memory and the work folder on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "glossa/SenderStrings.h"
#include "preview/ScenePreview.h"
#include "senddialog/SendDialog.h"
#include "senddialog/SendDialogIds.h"
#include "sender/SendSession.h"
#include "sender/SenderLock.h"
#include "sender/SenderProfiles.h"
#include "tests/sender/SenderTestSupport.h"
#include "tests/sender/SessionBytes.h"

namespace kerfline::senddialog {
namespace {

using sender::AllBytes;
using sender::CancelToken;
using sender::MemoryTransport;
using sender::SendOptions;
using sender::SendSession;
using sender::WorkFolder;

// The window as the presenter left it: each control's state, and what was asked and shown.
class RecordingView final : public SendDialogView {
 public:
  struct Shown {
    std::string text;
    bool checked = false, enabled = true, visible = true;
    std::vector<std::string> items;
    std::string selected;
  };

  // Each setter goes through controls[id], which makes the entry on first use. The map therefore
  // holds just the ids the presenter touched, and Visible and operator[] know no others.
  void SetText(int id, const std::string& text) override { controls[id].text = text; }
  void SetChecked(int id, bool checked) override { controls[id].checked = checked; }
  void SetEnabled(int id, bool enabled) override { controls[id].enabled = enabled; }
  void SetVisible(int id, bool visible) override { controls[id].visible = visible; }
  void SetChoices(int id, const std::vector<std::string>& items,
                  const std::string& selected) override {
    controls[id].items = items;
    controls[id].selected = selected;
  }
  void ShowProgress(uint64_t sent, uint64_t total) override { progress = {sent, total}; }
  void ShowScene(const sender::PreviewScene& scene) override { scene_ = DrawScene(scene, {}).svg; }
  // The question is recorded before the answer is looked up, so a refused one counts too. With
  // answers {true, false} the first call gives yes, the second no, and the third, the queue being
  // empty, yes again.
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return true;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  // The answer is handed out but not used up: it serves each later call until the test changes it.
  // Left empty, it stands for a box left with Cancel. tcpAsked holds the last question only.
  std::optional<TcpSettings> AskTcpSettings(const TcpSettingsQuestion& question) override {
    tcpAsked = question;
    return tcpAnswer;
  }
  void ShowMessage(const std::string& text, MessageIcon) override { messages.push_back(text); }
  void Close() override { closed = true; }

  std::set<int> Visible() const {
    std::set<int> ids;
    for (const auto& [id, shown] : controls) {
      if (shown.visible) ids.insert(id);
    }
    return ids;
  }
  // at() throws for an id the presenter never set, so a test that looks at a forgotten control
  // fails instead of reading the defaults of Shown.
  const Shown& operator[](int id) const { return controls.at(id); }
  // The scene shown last, as its picture.
  const std::string& Scene() const { return scene_; }

  std::map<int, Shown> controls;
  std::pair<uint64_t, uint64_t> progress;
  std::vector<std::string> questions;
  std::deque<bool> answers;  // to the Yes/No questions in turn; yes once none are left
  std::optional<TcpSettingsQuestion> tcpAsked;
  std::optional<TcpSettings> tcpAnswer;
  std::vector<std::string> messages;
  bool closed = false;

 private:
  std::string scene_;
};

// The window's thread and the send's in one: each work and each step runs as it comes.
class InlineWorker final : public SendWorker {
 public:
  // With both run in place, Send returns only when the whole send and its closing steps are done,
  // and a test can check the outcome on the next line. A step also runs nested inside the work
  // that posted it.
  void Run(std::function<void()> work) override { work(); }
  void Post(std::function<void()> step) override { step(); }
};

// A line to a memory the test keeps after the session closed it; at a byte count it can stand
// for the user's click that comes while the bytes go (Cannel, the close box).
class LineInMemory final : public sender::LineTo {
 public:
  // memory is held by reference and must outlive this line, which is why Window owns it and not
  // the session. An empty click makes the line plain memory, whatever clickAt says.
  LineInMemory(MemoryTransport& memory, size_t clickAt, std::function<void()> click)
      : LineTo(memory), memory_(memory), clickAt_(clickAt), click_(std::move(click)) {}

  // Splits the write that reaches clickAt_. With clickAt_ 10 and a first write of 26 bytes, 10 go
  // to the memory, the click runs, and then either 10 is returned because the click cancelled, or
  // the other 16 follow and 26 is returned. Until the click each earlier write ended below
  // clickAt_, so clickAt_ - before cannot wrap below zero.
  size_t Write(std::string_view bytes, CancelToken* cancel) override {
    const size_t before = memory_.received.size();
    if (!click_ || before + bytes.size() < clickAt_) return memory_.Write(bytes, cancel);
    size_t taken = memory_.Write(bytes.substr(0, clickAt_ - before), cancel);
    // click_ is emptied before the call, so it runs once, and a write made from inside the click
    // goes straight through.
    std::exchange(click_, nullptr)();
    // The token may be null, and then the rest is written. The short count tells the caller how
    // much the line took before the cancel.
    if (cancel && cancel->Cancelled()) return taken;
    return taken + memory_.Write(bytes.substr(clickAt_ - before), cancel);
  }

 private:
  MemoryTransport& memory_;
  size_t clickAt_;
  std::function<void()> click_;
};

constexpr const char* kSingleConfig =
    "[SYS]\r\nLANG=EN\r\n[ADVANCE]\r\nLENGTH=800\r\nWIDTH=400\r\n";
constexpr const char* kSingleJob = "DB0,0,400,800;\r\nPU0,0;PD400,0,400,800,0,800,0,0;";

// The send window on a work folder, its lines in memory, its serial ports COM1 and COM2.
struct Window {
  // Members are destroyed from the last up, so the dialog goes first, while the view and worker it
  // was given and the lines its callback fills are still there. The callback captures this and
  // worker may point into the object, so a Window must stay where it was made.
  RecordingView view;
  InlineWorker inlineWorker;
  SendWorker* worker = &inlineWorker;
  // A deque, since emplace_back leaves references to its earlier elements valid and each
  // LineInMemory holds one; a vector could move them when it grows.
  std::deque<MemoryTransport> lines;  // one for each line opened, kept after the session's end
  std::string portAtOpen;             // the port the session held when its line opened
  size_t clickAt = SIZE_MAX;          // where the line stands for a click
  std::function<void()> click;
  std::function<void(MemoryTransport&)> prepareLine;
  std::function<void()> failOpen;
  std::unique_ptr<SendDialog> dialog;

  Window(const WorkFolder& work, JobChoice choice, SendWorker* runOn = nullptr) {
    if (runOn) worker = runOn;
    SendDialogSetup setup;
    setup.workFolder = work.folder.Path();
    setup.choice = choice;
    setup.listPorts = [] { return std::vector<std::string>{"COM1", "COM2"}; };
    // failOpen comes first: when it throws, no line is added and lines stays as it was. The click
    // is moved out with exchange, so the first line opened gets it and the line of a later send
    // writes without one.
    setup.openLine = [this](SendSession& session, CancelToken&) {
      if (failOpen) failOpen();
      portAtOpen = session.Settings().port;
      MemoryTransport& memory = lines.emplace_back();
      if (prepareLine) prepareLine(memory);
      session.UseLine(std::make_unique<LineInMemory>(memory, clickAt, std::exchange(click, {})));
    };
    dialog = std::make_unique<SendDialog>(std::move(setup), view, *worker);
    // Opening is part of the constructor, so the work folder must be filled before a Window is
    // made, and an error at opening is already in view.messages when the constructor returns.
    dialog->Open();
  }
  const std::string& Received() const { return lines.back().received; }
};

// Reads the job as it is on disk at this moment. Files of strips already sent are gone, so a call
// before a send gives the whole job and a call after a partial send gives just what remains.
sender::Job JobOf(const WorkFolder& work, JobChoice choice) {
  return sender::ReadWorkFolderJob(SystemPlatform(), work.folder.Path(), choice);
}

// The window's thread as a message loop: steps posted from the send's thread, run in order.
class MessageLoop {
 public:
  void Post(std::function<void()> step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
    posted_.notify_one();
  }
  // busy is asked before each wait, so with the inline worker, where the send is over already,
  // nothing is waited for. On a thread the wait has no time limit: the step that ends the send
  // must come through Post, or the loop would sleep for good.
  void RunWhile(const std::function<bool()>& busy) {
    while (busy()) {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return !steps_.empty(); });
      std::function<void()> step = std::move(steps_.front());
      steps_.pop_front();
      // The lock is dropped before the step runs, as the mutex is not recursive: a step that posts
      // another would block on itself, and the send's thread could not post meanwhile.
      lock.unlock();
      step();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> steps_;
};

TEST(SendDialog, KerflineMultiAsksBeforeEachStripAndSendsWhatTheSessionSends) {
  for (const bool onThread : {false, true}) {
    SCOPED_TRACE(onThread ? "on a thread" : "inline");
    WorkFolder work;
    work.MultiSegmentJob();
    // The expected bytes are worked out before the send, since it deletes the strip files.
    const std::string bytes = AllBytes(JobOf(work, JobChoice::kMultiSegment), {});
    // Declared in this order so that they end in the reverse one: the window first, then the
    // thread, then the loop its steps are posted to.
    MessageLoop loop;
    ThreadSendWorker thread([&loop](std::function<void()> step) { loop.Post(std::move(step)); });
    Window window(work, JobChoice::kMultiSegment, onThread ? &thread : nullptr);

    window.dialog->Send();
    loop.RunWhile([&] { return window.dialog->Sending(); });

    const std::string question(SenderMessage(sender::kMarkDetectionFinished));
    EXPECT_EQ(window.view.questions, (std::vector<std::string>{question, question, question}));
    EXPECT_EQ(window.Received(), bytes);
    EXPECT_EQ(window.portAtOpen, "serial:COM1");
    for (const char* name : {"f1.plt", "f2.plt", "f3.plt", "MS.plt"}) {
      EXPECT_FALSE(work.Exists(name)) << name;
    }
    EXPECT_EQ(window.view.progress, std::pair(uint64_t{bytes.size()}, uint64_t{bytes.size()}));
    EXPECT_EQ(window.view[kProgressText].text, "Sent " + std::to_string(bytes.size()) + " of " +
                                                   std::to_string(bytes.size()) + " bytes");
    EXPECT_EQ(window.view.messages, std::vector<std::string>{});
    // Nothing is left to send; the window stays for the user to close.
    EXPECT_FALSE(window.view[kSend].enabled);
    EXPECT_TRUE(window.view[kPortType].enabled);
    EXPECT_FALSE(window.view.closed);
    EXPECT_FALSE(window.dialog->OpenFailed());
  }
}

TEST(SendDialog, AStripRefusedStaysWithTheRestAndGoesWithTheNextSend) {
  WorkFolder work;
  work.MultiSegmentJob();
  Window window(work, JobChoice::kMultiSegment);
  // Yes for strip 1, no for strip 2. The no ends the send, so strip 3 is not asked about and the
  // count of questions is two, not three.
  window.view.answers = {true, false};
  window.dialog->Send();

  EXPECT_EQ(window.view.questions.size(), 2u);
  EXPECT_EQ(window.Received(), "TB4000,2000,4400,800;SB0;PU400,800;PD800,800;PU;");
  EXPECT_FALSE(work.Exists("f1.plt"));
  for (const char* name : {"f2.plt", "f3.plt", "MS.plt"}) EXPECT_TRUE(work.Exists(name)) << name;
  EXPECT_EQ(window.view[kProgressText].text,
            "Strip 2 not sent: it and the strips after it stay for a later send");
  EXPECT_TRUE(window.view[kSend].enabled);

  // The same window goes on at strip 2.
  const std::string rest = AllBytes(JobOf(work, JobChoice::kMultiSegment), {});
  // The two queued answers are used up, so strips 2 and 3 both get a yes. The send opens a second
  // line, and Received then holds the rest alone, without the bytes of strip 1.
  window.view.questions.clear();
  window.dialog->Send();
  EXPECT_EQ(window.view.questions.size(), 2u);
  EXPECT_EQ(window.Received(), rest);
  EXPECT_FALSE(work.Exists("MS.plt"));
}

TEST(SendDialog, AValueThatCannotApplyIsGreyed) {
  struct Case {
    const char* name;
    std::function<void(SendDialog&)> change;
    std::map<int, bool> enabled;
  };
  const Case cases[] = {
      {"as opened",
       [](SendDialog&) {},
       {{kKnifeOffsetValue, false},
        {kKnifeOffsetSpin, false},
        {kTurnKnife, false},
        {kOvercutValue, false},
        {kOvercutSpin, false},
        {kBaudRate, true},
        {kSequentControl, true},
        {kRefreshPort, true},
        {kTcpIpSetting, false},
        {kSend, true},
        {kCannel, true}}},
      {"knife offset on",
       [](SendDialog& d) { d.CheckChanged(kKnifeOffset, true); },
       {{kKnifeOffsetValue, true}, {kKnifeOffsetSpin, true}, {kTurnKnife, true}}},
      {"knife offset off again",
       [](SendDialog& d) {
         // Turn Knife is checked before the offset goes off, so the case shows that a checked box
         // is greyed as well once the value it depends on no longer counts.
         d.CheckChanged(kKnifeOffset, true);
         d.CheckChanged(kTurnKnife, true);
         d.CheckChanged(kKnifeOffset, false);
       },
       {{kKnifeOffsetValue, false}, {kKnifeOffsetSpin, false}, {kTurnKnife, false}}},
      {"overcut on",
       [](SendDialog& d) { d.CheckChanged(kOvercut, true); },
       {{kOvercutValue, true}, {kOvercutSpin, true}, {kKnifeOffsetValue, false}}},
      {"a file port",
       [](SendDialog& d) { d.SelectionChanged(kPortType, kFileType); },
       {{kBaudRate, false}, {kSequentControl, false}, {kRefreshPort, false}, {kPort, true}}},
      {"TCP/IP",
       [](SendDialog& d) { d.SelectionChanged(kPortType, kTcpType); },
       {{kTcpIpSetting, true}, {kSequentControl, false}, {kRefreshPort, false}}},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    work.Write("Config.ini", kSingleConfig);
    work.Write("Bladesend1.tmp", kSingleJob);
    Window window(work, JobChoice::kSingle);
    c.change(*window.dialog);
    for (const auto& [id, enabled] : c.enabled) {
      EXPECT_EQ(window.view[id].enabled, enabled) << c.name << ": control " << id;
    }
  }
}

TEST(SendDialog, TcpIpShowsItsRowsOverTheSerialOnesAndSendsToTheAddressSet) {
  WorkFolder work;
  work.Write("Config.ini", kSingleConfig);
  work.Write("Bladesend1.tmp", kSingleJob);
  Window window(work, JobChoice::kSingle);
  // The ids visible with the serial type are the baseline: what TCP/IP shows and hides is measured
  // against them, and the switch back at the end must give the same set.
  const std::set<int> serial = window.view.Visible();
  for (const int hidden : {kTcpIpSetting, kIpAddressLabel, kIpAddress, kTcpPortLabel, kTcpPort,
                           kTcp, kNo, kContinuousWork, kContinuousValue, kContourOffset,
                           kContourOffsetX, kContourOffsetY, kHelpButton}) {
    EXPECT_FALSE(serial.contains(hidden)) << hidden;
  }

  window.dialog->SelectionChanged(kPortType, kTcpType);
  const std::set<int> tcp = window.view.Visible();
  std::set<int> shown, hidden;
  std::ranges::set_difference(tcp, serial, std::inserter(shown, shown.end()));
  std::ranges::set_difference(serial, tcp, std::inserter(hidden, hidden.end()));
  // The button, not the IP address control that lies over it in the template: it stays
  // reachable, and its caption says the address.
  EXPECT_EQ(shown, (std::set<int>{kIpAddressLabel, kTcpIpSetting, kTcpPortLabel, kTcpPort}));
  EXPECT_EQ(hidden, (std::set<int>{kPortLabel, kPort, kBaudRateLabel, kBaudRate}));
  EXPECT_EQ(window.view[kTcpIpSetting].text, "TCP/IP Setting");

  window.view.tcpAnswer = TcpSettings{"192.168.1.20", "9100"};
  window.dialog->TcpIpSetting();
  ASSERT_TRUE(window.view.tcpAsked);
  EXPECT_EQ(window.view.tcpAsked->ports, (std::vector<std::string>{"", "9100", "9101", "9102"}));
  EXPECT_EQ(window.view[kIpAddress].text, "192.168.1.20");
  EXPECT_EQ(window.view[kTcpIpSetting].text, "192.168.1.20");
  EXPECT_EQ(window.view[kTcpPort].text, "9100");
  window.view.tcpAnswer.reset();
  window.dialog->TcpIpSetting();
  EXPECT_EQ(window.view.tcpAsked->current.address, "192.168.1.20") << "asked from what is set";
  EXPECT_EQ(window.view[kTcpIpSetting].text, "192.168.1.20") << "Cancel keeps it";
  window.dialog->Send();
  EXPECT_EQ(window.portAtOpen, "tcp:192.168.1.20:9100");

  window.dialog->SelectionChanged(kPortType, kSerialType);
  EXPECT_EQ(window.view.Visible(), serial);
  // The switch back finds the serial port as it was, though a send to a TCP/IP address came
  // between.
  EXPECT_EQ(window.view[kPort].selected, "COM1");
}

TEST(SendDialog, WhatTheWindowSendsWithIsSavedAndOpensTheNextWindow) {
  WorkFolder work;
  work.Write("Config.ini", kSingleConfig);
  work.Write("Bladesend1.tmp", kSingleJob);
  const sender::Job job = JobOf(work, JobChoice::kSingle);
  // The settings the clicks below should add up to, written by hand so that the preview and the
  // bytes have something independent to match. The knife offset is 0.5 typed plus one step of 0.05
  // from the spin control. The Y units are left at their default, which the next window shows as
  // 1016.
  SendOptions options;
  options.knifeOffsetMm = 0.55;
  options.turnKnife = true;
  options.overcutMm = 2;
  options.rotate = true;
  options.advance = true;
  options.unitsPerInchX = 2032;
  {
    // The first window lives in its own block, as a work folder takes one sender at a time: the
    // next window could not open while this one holds the lock.
    Window window(work, JobChoice::kSingle);
    SendDialog& dialog = *window.dialog;
    dialog.CheckChanged(kKnifeOffset, true);
    dialog.TextChanged(kKnifeOffsetValue, "0.5");
    dialog.Spun(kKnifeOffsetSpin, 1);
    dialog.CheckChanged(kTurnKnife, true);
    dialog.CheckChanged(kOvercut, true);
    dialog.TextChanged(kOvercutValue, "2");
    dialog.CheckChanged(kRotate, true);
    dialog.CheckChanged(kAdvance, true);
    dialog.TextChanged(kXUnits, "2032");
    dialog.SelectionChanged(kPort, "COM2");
    dialog.SelectionChanged(kBaudRate, "19200");
    dialog.SelectionChanged(kSequentControl, kFlowXonXoff);
    EXPECT_EQ(window.view[kKnifeOffsetValue].text, "0.55");
    // The preview drawn last is the job as these settings send it.
    EXPECT_EQ(window.view.Scene(), DrawScene(BuildPreviewScene(job, options), {}).svg);

    dialog.Send();
    EXPECT_EQ(window.Received(), AllBytes(job, options));
    EXPECT_EQ(window.portAtOpen, "serial:COM2");
    EXPECT_EQ(window.view.messages, std::vector<std::string>{});  // no "Save Successful !"
    dialog.Cannel();
    EXPECT_TRUE(window.view.closed);
  }

  const sender::SavedSettings saved =
      sender::ReadSenderSettings(SystemPlatform(), work.Path("Config.ini"));
  EXPECT_EQ(saved.settings.port, "serial:COM2");
  EXPECT_EQ(saved.settings.line.baud, 19200u);
  EXPECT_EQ(saved.settings.line.flow, sender::Flow::kXonXoff);
  EXPECT_EQ(saved.settings.send.knifeOffsetMm, 0.55);

  // A window needs a job to open on, so the same one is written once more.
  work.Write("Bladesend1.tmp", kSingleJob);
  Window next(work, JobChoice::kSingle);
  const std::map<int, std::string> texts = {
      {kKnifeOffsetValue, "0.55"}, {kOvercutValue, "2"}, {kXUnits, "2032"}, {kYUnits, "1016"}};
  for (const auto& [id, text] : texts) EXPECT_EQ(next.view[id].text, text) << id;
  for (const int id : {kKnifeOffset, kTurnKnife, kOvercut, kRotate, kAdvance}) {
    EXPECT_TRUE(next.view[id].checked) << id;
  }
  EXPECT_EQ(next.view[kPort].selected, "COM2");
  EXPECT_EQ(next.view[kBaudRate].selected, "19200");
  EXPECT_EQ(next.view[kSequentControl].selected, kFlowXonXoff);
  EXPECT_EQ(next.view.Scene(), DrawScene(BuildPreviewScene(job, options), {}).svg);
}

// Dialog 102 has no control for a profile, the speed or the force: the window shows [SENDER] as
// it stands (what kerfline send --profile NAME --save-settings left there), sends the speed and
// force saved there, and saves the user's choices to [SENDER] alone, every profile as it was.
TEST(SendDialog, TheWindowShowsAndSavesSenderAsItStandsBesideTheProfiles) {
  WorkFolder work;
  // The profile differs from [SENDER] in port, baud rate, knife offset and speed, so a value taken
  // from the wrong section shows up in a check. The text is kept in a variable because it must be
  // found again unchanged after the save.
  const std::string profiles =
      "[SENDER.Roland]\r\nPORT=serial:COM1\r\nBAUD=9600\r\nKNIFEOFFSET=0.25\r\nSPEED=10\r\n";
  work.Write("Config.ini", std::string(kSingleConfig) + profiles +
                               "[SENDER]\r\nPROFILES=Roland\r\nPORT=serial:COM2\r\n"
                               "BAUD=19200\r\nSPEED=30\r\nFORCE=150\r\n");
  work.Write("Bladesend1.tmp", kSingleJob);
  const sender::Job job = JobOf(work, JobChoice::kSingle);
  // Speed and force come from [SENDER], 30 and 150, not from the profile's speed of 10; rotate is
  // the one choice made in the window.
  SendOptions options;
  options.speedCmPerS = 30;
  options.forceGrams = 150;
  options.rotate = true;
  {
    Window window(work, JobChoice::kSingle);
    EXPECT_EQ(window.view[kPort].selected, "COM2");
    EXPECT_EQ(window.view[kBaudRate].selected, "19200");
    EXPECT_FALSE(window.view[kKnifeOffset].checked);
    window.dialog->CheckChanged(kRotate, true);
    window.dialog->Send();
    EXPECT_EQ(window.Received(), AllBytes(job, options));
    EXPECT_EQ(window.view.messages, std::vector<std::string>{});
    window.dialog->Cannel();
  }
  const std::string saved = *TestFolder::Read(work.Path("Config.ini"));
  EXPECT_NE(saved.find(profiles), std::string::npos) << saved;
  Platform& platform = SystemPlatform();
  EXPECT_EQ(sender::ReadProfileNames(platform, work.Path("Config.ini")).names,
            std::vector<std::string>{"Roland"});
  const sender::SenderSettings settings =
      sender::ReadSenderSettings(platform, work.Path("Config.ini")).settings;
  EXPECT_TRUE(settings.send.rotate);
  // No control holds these two, so they have to be carried from the settings read at opening
  // through to the save. Were they dropped, a send from the window would wipe what the command
  // line had stored.
  EXPECT_EQ(settings.send.speedCmPerS, 30);
  EXPECT_EQ(settings.send.forceGrams, 150);
}

TEST(SendDialog, AnEditThatHoldsNoValueIsRefusedAndNothingIsSent) {
  struct Case {
    std::function<void(SendDialog&)> change;
    const char* message;  // empty: sent
  };
  const Case cases[] = {
      {[](SendDialog& d) { d.TextChanged(kXUnits, "abc"); },
       "X Units per Inch takes a number from 1 to 100000, not \"abc\""},
      {[](SendDialog& d) { d.TextChanged(kYUnits, "0"); },
       "Y Units per Inch takes a number from 1 to 100000, not \"0\""},
      {[](SendDialog& d) {
         // The box is checked first because a greyed edit is not read; the last case relies on
         // just that.
         d.CheckChanged(kKnifeOffset, true);
         d.TextChanged(kKnifeOffsetValue, "-1");
       },
       "Knife Offset takes millimetres above 0 and up to 10, not \"-1\""},
      {[](SendDialog& d) {
         d.CheckChanged(kOvercut, true);
         d.TextChanged(kOvercutValue, "1,5");
       },
       "Overcut takes millimetres above 0 and up to 100, not \"1,5\""},
      {[](SendDialog& d) {
         d.SelectionChanged(kPortType, kTcpType);
         d.TextChanged(kIpAddress, "192.168.1.300");
       },
       "IPAddress takes four numbers from 0 to 255, as 192.168.1.20, not \"192.168.1.300\""},
      {[](SendDialog& d) { d.SelectionChanged(kPortType, kFileType); },
       "Unknown send Port ,Please Check Port settings!"},
      // A greyed edit does not count.
      {[](SendDialog& d) { d.TextChanged(kKnifeOffsetValue, "abc"); }, ""},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    work.Write("Config.ini", kSingleConfig);
    work.Write("Bladesend1.tmp", kSingleJob);
    Window window(work, JobChoice::kSingle);
    c.change(*window.dialog);
    window.dialog->Send();
    if (*c.message == '\0') {
      EXPECT_EQ(window.view.messages, std::vector<std::string>{});
      EXPECT_EQ(window.lines.size(), 1u);
      continue;
    }
    // A refusal comes before anything else happens: no line is opened, the job is kept, and the
    // port in Config.ini is still empty, which a save made before the check would have filled.
    EXPECT_EQ(window.view.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(window.lines.empty()) << c.message;
    EXPECT_TRUE(work.Exists("Bladesend1.tmp"));
    EXPECT_EQ(sender::ReadSenderSettings(SystemPlatform(), work.Path("Config.ini")).settings.port,
              "")
        << "saved although refused: " << c.message;
  }
}

TEST(SendDialog, CannelMidStripLiftsThePenKeepsTheStripAndTheWindowGoesOn) {
  WorkFolder work;
  work.MultiSegmentJob();
  const sender::Job job = JobOf(work, JobChoice::kMultiSegment);
  // WriteJob gives the job in parts, here one to a strip, so parts[0] is the whole of strip 1 and
  // its size is where strip 2 begins.
  const std::vector<sender::SentPart> parts = sender::WriteJob(job, {});
  Window window(work, JobChoice::kMultiSegment);
  window.prepareLine = [](MemoryTransport& line) { line.confirmEachPart = true; };
  // Twenty bytes into strip 2: strip 1 is complete on the line and the second is in the middle of
  // going out.
  window.clickAt = parts[0].bytes.size() + 20;
  // Both are filled from inside the click, because the controls are enabled again by the time Send
  // returns.
  std::map<int, bool> duringSend;
  std::string progressText;
  window.click = [&] {
    progressText = window.view[kProgressText].text;
    for (const int id : {kSend, kPortType, kKnifeOffset, kXUnits, kRotate, kCannel}) {
      duringSend[id] = window.view[id].enabled;
    }
    window.dialog->Cannel();
  };
  window.dialog->Send();

  EXPECT_EQ(duringSend, (std::map<int, bool>{{kSend, false},
                                             {kPortType, false},
                                             {kKnifeOffset, false},
                                             {kXUnits, false},
                                             {kRotate, false},
                                             {kCannel, true}}));
  uint64_t total = 0;
  for (const sender::SentPart& part : parts) total += part.bytes.size();
  // At the click the text still gives just the size of strip 1 as sent: the 20 bytes of the write
  // under way are not yet counted.
  EXPECT_EQ(progressText, "Send data progress: strip 2 of 3, " +
                              std::to_string(parts[0].bytes.size()) + " of " +
                              std::to_string(total) + " bytes");
  // Strip 2 was asked about before its first byte, and strip 3 never came up.
  EXPECT_EQ(window.view.questions.size(), 2u);
  EXPECT_EQ(window.Received().substr(0, parts[0].bytes.size()), parts[0].bytes);
  EXPECT_TRUE(window.lines.back().lastWords.ends_with("PU;")) << window.lines.back().lastWords;
  EXPECT_TRUE(window.lines.back().abandoned);
  // Strip 1 went out whole and its file is gone; the strip cut short keeps its file and can be
  // sent again.
  EXPECT_FALSE(work.Exists("f1.plt"));
  for (const char* name : {"f2.plt", "f3.plt", "MS.plt"}) EXPECT_TRUE(work.Exists(name)) << name;
  EXPECT_EQ(window.view[kProgressText].text,
            "Cancelled: the command under way was closed and the pen lifted");
  EXPECT_EQ(window.view.messages, std::vector<std::string>{});
  EXPECT_FALSE(window.view.closed);
  for (const int id : {kSend, kPortType, kKnifeOffset, kXUnits, kRotate}) {
    EXPECT_TRUE(window.view[id].enabled) << id;
  }
}

TEST(SendDialog, ClosingDuringASendCancelsItFirstThenCloses) {
  WorkFolder work;
  work.Write("Config.ini", kSingleConfig);
  work.Write("Bladesend1.tmp", kSingleJob);
  Window window(work, JobChoice::kSingle);
  window.clickAt = 10;
  // Starts as true so that the test fails if the click never runs, as well as when the window
  // closes while bytes still go.
  bool closedAtOnce = true;
  window.click = [&] {
    // This runs inside Send. The call can only cancel and note the wish to close; the window
    // closes once the send has come to its end.
    window.dialog->CloseAsked();
    closedAtOnce = window.view.closed;
  };
  window.dialog->Send();

  EXPECT_FALSE(closedAtOnce);
  EXPECT_TRUE(window.view.closed);
  EXPECT_TRUE(window.dialog->Closed());
  EXPECT_TRUE(window.lines.back().lastWords.ends_with("PU;"));
  EXPECT_TRUE(work.Exists("Bladesend1.tmp"));
  // The lock went with the window.
  EXPECT_NO_THROW(sender::LockWorkFolder(work.folder.Path()));
}

TEST(SendDialog, TheOutcomeOfASendThatFailsIsItsMessage) {
  struct Case {
    const char* name;
    std::function<void(Window&)> prepare;
    std::string message;
  };
  const Case cases[] = {
      {"a line that drops",
       [](Window& w) { w.prepareLine = [](MemoryTransport& line) { line.failAt = 12; }; },
       "memory: write: the line dropped"},
      {"a cutter that takes nothing",
       [](Window& w) { w.prepareLine = [](MemoryTransport& line) { line.finishStalls = true; }; },
       sender::StallError("memory", std::chrono::milliseconds(300)).Description()},
      {"a port that cannot be opened",
       [](Window& w) {
         w.failOpen = [] { throw sender::SenderError(sender::kUnknownPort, "COM1: no such port"); };
       },
       std::string(SenderMessage(sender::kUnknownPort))},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    work.Write("Config.ini", kSingleConfig);
    work.Write("Bladesend1.tmp", kSingleJob);
    Window window(work, JobChoice::kSingle);
    // The faults are set between opening the window and sending: openLine looks at prepareLine and
    // failOpen when it is called, not when the dialog is made.
    c.prepare(window);
    window.dialog->Send();
    EXPECT_EQ(window.view.messages, std::vector<std::string>{c.message}) << c.name;
    // A failed send leaves both the job and the button, so the user can put the line right and
    // send again from the same window.
    EXPECT_TRUE(work.Exists("Bladesend1.tmp")) << c.name;
    EXPECT_TRUE(window.view[kSend].enabled) << c.name;
    EXPECT_FALSE(window.view.closed) << c.name;
  }
}

TEST(SendDialog, AFolderThatCannotBeSentFromIsItsMessageAndTheWindowCloses) {
  struct Case {
    const char* name;
    std::function<void(const WorkFolder&)> prepare;
    uint32_t message;
  };
  // Declared outside the cases so that the lock outlives the prepare function that takes it and is
  // still held while the window opens.
  std::unique_ptr<sender::SenderLock> held;
  const Case cases[] = {
      {"no Config.ini", [](const WorkFolder& w) { w.Write("Bladesend1.tmp", kSingleJob); },
       sender::kKerflineMissing},
      {"no job", [](const WorkFolder& w) { w.Write("Config.ini", kSingleConfig); },
       sender::kNoPltFile},
      {"a second sender",
       [&held](const WorkFolder& w) {
         w.Write("Config.ini", kSingleConfig);
         w.Write("Bladesend1.tmp", kSingleJob);
         held = sender::LockWorkFolder(w.folder.Path());
       },
       sender::kAlreadyRunning},
  };
  for (const Case& c : cases) {
    WorkFolder work;
    c.prepare(work);
    Window window(work, JobChoice::kSingle);
    EXPECT_EQ(window.view.messages, std::vector<std::string>{std::string(SenderMessage(c.message))})
        << c.name;
    EXPECT_TRUE(window.view.closed) << c.name;
    EXPECT_TRUE(window.dialog->OpenFailed()) << c.name;
    // Lets go of the lock before the folder is removed at the end of the round. In the cases that
    // took none it does nothing.
    held.reset();
  }
}

}  // namespace
}  // namespace kerfline::senddialog
