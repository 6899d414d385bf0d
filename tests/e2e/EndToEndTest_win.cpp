// Kerfline.exe end to end against the stand-in host, compared with the command line's outcome.
//
// Each case of cases.txt runs the real toolbar program from a program folder of its own, with
// the stand-in host server (HostStandIn.dll) registered as the host application class and the
// case's document beside it. The cut button is clicked with the mouse (once, or twice in a
// double click), Contourout is sent as
// its menu command, every message box is read and closed, the toolbar is closed, and what the
// run left (work folder, host log, document, messages, filter settings) must be byte for byte
// what `kerfline cut|contour` gives on Linux, kept in expected/ (see native-run.sh).
//
// With the real senders beside it (RealSenderTest), the sender the command starts is driven as
// a user would: Send pressed, each strip's question answered Yes; the cutter on the loopback
// that [SENDER] PORT names must receive what SendSession gives for the folder the toolbar left.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "senddialog/SendDialogIds.h"
#include "sender/SenderLock.h"
#include "shell/Names.h"
#include "shell/WindowLayout.h"
#include "tests/sender/SessionBytes.h"
#include "tests/support/LoopbackCutter.h"
#include "tests/support/WindowDriver_win.h"

namespace kerfline::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Case {
  std::string name;
  std::string command;  // "cut" or "contour"
  std::string document;
  std::vector<std::string> senders;
  bool realSenders = false;  // Bladesend.exe, Kerfline-Multi.exe and Glossa.dll of the build
};

// For gtest's messages: the case by its name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}

std::wstring DataFolder() { return OwnFolder() + L"\\e2e"; }

std::vector<Case> ReadCases() {
  std::ifstream file(std::filesystem::path(DataFolder() + L"\\cases.txt"));
  std::vector<Case> cases;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    Case c;
    if (!(words >> c.name) || c.name[0] == '#') continue;
    words >> c.command >> c.document;
    for (std::string sender; words >> sender;) {
      if (sender != "-") c.senders.push_back(sender);
    }
    cases.push_back(c);
  }
  return cases;
}

// The bytes of a file, or nothing when it cannot be read.
std::optional<std::string> ReadBytes(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every file under folder by its path relative to it, "/" between folder names.
void ReadTree(const std::wstring& folder, const std::string& prefix,
              std::map<std::string, std::string>& files) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ReadTree(folder + L"\\" + name, prefix + Narrow(name) + "/", files);
    } else {
      files[prefix + Narrow(name)] = ReadBytes(folder + L"\\" + name).value_or("<unreadable>");
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// A message box's text on one line, as the command line prints it.
std::string OneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line.push_back(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
  }
  return line;
}

// Bytes made readable for a failure message.
std::string Shown(const std::string& bytes) {
  std::string shown;
  for (char c : bytes.substr(0, 3000)) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n\n";
    } else {
      shown += c;
    }
  }
  return bytes.size() > 3000 ? shown + "..." : shown;
}

// This process's environment with the given variables replaced or removed (empty value).
std::wstring EnvironmentWith(const std::map<std::wstring, std::wstring>& changes) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
    const std::wstring text = entry;
    const size_t equals = text.find(L'=', 1);
    const std::wstring name = text.substr(0, equals);
    const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
      return lstrcmpiW(change.first.c_str(), name.c_str()) == 0;
    });
    if (!changed) block += text + L'\0';
  }
  FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : changes) {
    if (!value.empty()) block += name + L"=" + value + L'\0';
  }
  return block + L'\0';
}

using ServerCall = HRESULT(STDAPICALLTYPE*)();

// Wine maps Kerfline.exe's windows to X without a window manager's part in them while it
// lives. Xvfb runs none, and Wine would wait two seconds for one on every window that closes.
class UnmanagedWindows {
 public:
  UnmanagedWindows() {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
      RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"),
                     2 * sizeof(wchar_t));
      RegCloseKey(key);
    }
  }
  ~UnmanagedWindows() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"Managed");
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\Kerfline.exe");
  }
  UnmanagedWindows(const UnmanagedWindows&) = delete;
  UnmanagedWindows& operator=(const UnmanagedWindows&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\Kerfline.exe\\X11 Driver";
};

class EndToEndTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"kerfline-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            Wide(c.name);
    RemoveFolder(root_);
    programs_ = root_ + L"\\programs";
    server_ = root_ + L"\\host";
    temp_ = root_ + L"\\temp";
    for (const std::wstring& folder : {root_, programs_, server_, temp_}) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << Narrow(folder);
    }
    // The senders are the stand-ins, which record their start, from their own folder; the real
    // senders beside Kerfline.exe in the build wait for a user, whom RealSenderTest plays.
    const std::wstring bin = OwnFolder();
    std::vector<std::wstring> programs;
    if (c.realSenders) {
      programs = {L"Bladesend.exe", L"Kerfline-Multi.exe", L"Glossa.dll"};
    } else {
      for (const std::string& sender : c.senders) programs.push_back(L"standin\\" + Wide(sender));
    }
    programs.push_back(L"Kerfline.exe");
    for (const std::wstring& program : programs) {
      const std::wstring name = program.substr(program.find_last_of(L'\\') + 1);
      ASSERT_TRUE(
          CopyFileW((bin + L"\\" + program).c_str(), (programs_ + L"\\" + name).c_str(), FALSE))
          << Narrow(program);
    }
    ASSERT_TRUE(CopyFileW((bin + L"\\HostStandIn.dll").c_str(),
                          (server_ + L"\\HostStandIn.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((DataFolder() + L"\\documents\\" + Wide(c.document)).c_str(),
                          (server_ + L"\\document.json").c_str(), FALSE))
        << c.document;

    // Registered as regsvr32 would: the server registers its own file.
    serverModule_ = LoadLibraryW((server_ + L"\\HostStandIn.dll").c_str());
    ASSERT_NE(serverModule_, nullptr);
    ASSERT_EQ(CallServer("DllRegisterServer"), S_OK);
  }

  void TearDown() override {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
      }
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    if (job_) CloseHandle(job_);  // ends whatever the run left running
    if (serverModule_) {
      // The window tests look for an unregistered host: leave none behind.
      EXPECT_EQ(CallServer("DllUnregisterServer"), S_OK);
      FreeLibrary(serverModule_);
    }
    if (!HasFailure()) RemoveFolder(root_);
  }

  HRESULT CallServer(const char* entry) {
    const auto call =
        reinterpret_cast<ServerCall>(reinterpret_cast<void*>(GetProcAddress(serverModule_, entry)));
    return call ? call() : E_NOTIMPL;
  }

  // Kerfline.exe from its program folder, with a temp path of the test's own (so a work folder
  // of its own), inside a job that holds the senders it starts too.
  void StartToolbar() {
    const std::wstring environment =
        EnvironmentWith({{L"TMP", temp_}, {L"TEMP", temp_}, {L"KERFLINE_WORK_FOLDER", L""}});
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + programs_ + L"\\Kerfline.exe\"";
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_TRUE(CreateProcessW((programs_ + L"\\Kerfline.exe").c_str(), commandLine.data(), nullptr,
                               nullptr, FALSE, CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                               const_cast<wchar_t*>(environment.c_str()), windows, &startup,
                               &process_));
    job_ = CreateJobObjectW(nullptr, nullptr);
    ASSERT_NE(job_, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    ASSERT_TRUE(AssignProcessToJobObject(job_, process_.hProcess));
    ResumeThread(process_.hThread);
    toolbar_ =
        WaitFor<HWND>([&] { return FindWindowOf(process_.dwProcessId, L"KerflineToolbar"); });
    ASSERT_NE(toolbar_, nullptr) << "the toolbar window did not appear";
  }

  HWND Image2() { return GetDlgItem(toolbar_, static_cast<int>(ImageId::kImage2)); }
  bool Ready() { return IsWindowVisible(Image2()) && IsWindowEnabled(Image2()); }

  // Reads and closes a message box of the toolbar if one is up.
  bool CloseMessageBox() {
    HWND box = FindMessageBoxOf(process_.dwProcessId);
    if (!box) return false;
    messages_ += OneLine(Narrow(MessageBoxText(box))) + "\n";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    WaitFor<bool>([&] { return !IsWindow(box); }, 5000);
    return true;
  }

  // Runs the case's command the way a user reaches it, and waits until it is over: the host
  // has been called, every message box has been answered, and the toolbar has stood ready with
  // nothing more showing for half a second.
  void RunCommand() {
    const std::string& command = GetParam().command;
    ASSERT_TRUE(command == "cut" || command == "double-click" || command == "contour")
        << "unknown command " << command;
    if (command == "cut" || command == "double-click") {
      // A click is only read once the toolbar waits for input.
      WaitForInputIdle(process_.hProcess, 10000);
      Click(Image2(), false, command == "double-click" ? 2 : 1);
    } else {
      PostMessageW(toolbar_, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(MenuId::kContourout), 0),
                   0);
    }
    ASSERT_TRUE(WaitFor<bool>([&] { return ReadBytes(server_ + L"\\host.log").has_value(); }))
        << "the command never reached the host: " << Situation() << ServerError();
    auto quietSince = Clock::now();
    const auto end = Clock::now() + 30s;
    while (Clock::now() - quietSince < 500ms) {
      ASSERT_LT(Clock::now(), end)
          << "the command did not end: " << Situation() << "; messages so far: " << messages_;
      if (CloseMessageBox() || !Ready()) quietSince = Clock::now();
      std::this_thread::sleep_for(20ms);
    }
  }

  // Closes the toolbar and waits for it and every program it started.
  void CloseToolbar() {
    PostMessageW(toolbar_, WM_CLOSE, 0, 0);
    const auto end = Clock::now() + 20s;
    while (WaitForSingleObject(process_.hProcess, 20) == WAIT_TIMEOUT) {
      ASSERT_LT(Clock::now(), end) << "the toolbar did not close";
      CloseMessageBox();
    }
    ASSERT_TRUE(WaitFor<bool>([&] { return !ProgramOfTheFolderRunning(); }))
        << "the programs the toolbar started did not end";
  }

  // Whether a process of the job still runs a program of the program folder. Wine may start
  // its own services (rpcss for COM) from inside the job; they stay and are not ours to wait for.
  bool ProgramOfTheFolderRunning() {
    struct {
      JOBOBJECT_BASIC_PROCESS_ID_LIST list;
      ULONG_PTR more[63];
    } ids = {};
    ids.list.NumberOfAssignedProcesses = 64;
    if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) {
      return true;
    }
    const std::wstring folder = programs_ + L"\\";
    for (ULONG i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
      HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   static_cast<DWORD>(ids.list.ProcessIdList[i]));
      if (!process) continue;
      wchar_t image[MAX_PATH];
      DWORD length = MAX_PATH;
      const bool named = QueryFullProcessImageNameW(process, 0, image, &length);
      const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
      CloseHandle(process);
      if (running && (!named || _wcsnicmp(image, folder.c_str(), folder.size()) == 0)) return true;
    }
    return false;
  }

  // What the screen shows, for a failure message.
  std::string Situation() {
    std::string situation = Ready() ? "toolbar ready" : "toolbar busy";
    if (HWND box = FindMessageBoxOf(process_.dwProcessId)) {
      situation += "; message box: " + Narrow(MessageBoxText(box));
    }
    POINT cursor;
    GetCursorPos(&cursor);
    situation += "; cursor at " + std::to_string(cursor.x) + "," + std::to_string(cursor.y);
    situation += WindowFromPoint(cursor) == Image2() ? " on the cut button" : " elsewhere";
    return situation;
  }

  std::string ServerError() {
    const auto error = ReadBytes(server_ + L"\\server-error.txt");
    return error ? "; the host stand-in reports: " + *error : "";
  }

  // What the run left, in the layout of expected/.
  std::map<std::string, std::string> Outcome() {
    std::map<std::string, std::string> outcome;
    // The program's work folder: its temp path, which ends with a separator, then the name.
    const std::wstring work = temp_ + L"\\\\Kerfline-CUT-8.4.2";
    ReadTree(work, "work/", outcome);
    std::erase_if(outcome, [](const auto& file) { return file.first.ends_with("-preview.svg"); });
    std::string hostLog = ReadBytes(server_ + L"\\host.log").value_or("<missing>");
    Replace(hostLog, Narrow(work), "<work>");
    Replace(hostLog, "\\", "/");
    outcome["host.log"] = hostLog;
    outcome["document-after.json"] =
        ReadBytes(server_ + L"\\document-after.json").value_or("<missing>");
    outcome["messages.txt"] = messages_;
    if (auto filters = ReadBytes(server_ + L"\\host-data\\CorelDRAW12\\_default\\FiltMan.ini")) {
      outcome["FiltMan.ini"] = *filters;
    }
    return outcome;
  }

  UnmanagedWindows unmanaged_;
  std::wstring root_, programs_, server_, temp_;
  HMODULE serverModule_ = nullptr;
  PROCESS_INFORMATION process_ = {};
  HANDLE job_ = nullptr;
  HWND toolbar_ = nullptr;
  std::string messages_;
};

TEST_P(EndToEndTest, GivesWhatTheCommandLineGives) {
  StartToolbar();
  RunCommand();
  CloseToolbar();
  if (HasFatalFailure()) return;
  EXPECT_EQ(ServerError(), "");

  std::map<std::string, std::string> expected;
  ReadTree(DataFolder() + L"\\expected\\" + Wide(GetParam().name), "", expected);
  ASSERT_FALSE(expected.empty()) << "no expected outcome for " << GetParam().name;
  const std::map<std::string, std::string> actual = Outcome();

  auto names = [](const std::map<std::string, std::string>& files) {
    std::string list;
    for (const auto& file : files) list += file.first + " ";
    return list;
  };
  EXPECT_EQ(names(actual), names(expected));
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end() || found->second == bytes) continue;
    const auto [differs, ignored] =
        std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
    ADD_FAILURE() << name << " differs from byte " << (differs - bytes.begin())
                  << "\n--- expected:\n"
                  << Shown(bytes) << "\n--- Kerfline.exe:\n"
                  << Shown(found->second);
  }
}

// Numbered by gtest; ctest lists each by its case name (the printed parameter).
INSTANTIATE_TEST_SUITE_P(Cases, EndToEndTest, ::testing::ValuesIn(ReadCases()));

class RealSenderTest : public EndToEndTest {
 protected:
  // The toolbar's work folder under its temp path (which ends with a separator).
  std::wstring Work() const { return temp_ + L"\\\\" + Wide(kWorkFolderName); }

  // The work folder's files as they are now, into a folder of the test; the lock the sender
  // holds stays behind (it is no part of the job).
  std::wstring CopyOfWork() {
    const std::wstring copy = root_ + L"\\work-before-send";
    CreateDirectoryW(copy.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((Work() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return copy;
    do {
      const std::wstring name = found.cFileName;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
          lstrcmpiW(name.c_str(), Wide(sender::kLockFileName).c_str()) == 0) {
        continue;
      }
      EXPECT_TRUE(CopyFileW((Work() + L"\\" + name).c_str(), (copy + L"\\" + name).c_str(), FALSE))
          << Narrow(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return copy;
  }
};

std::vector<Case> RealSenderCases() {
  std::vector<Case> cases;
  for (Case c : ReadCases()) {
    if (c.name != "cut" && c.name != "contour-three-segments") continue;
    c.realSenders = true;
    cases.push_back(c);
  }
  return cases;
}

TEST_P(RealSenderTest, TheSenderStartedSendsWhatTheSessionSendsForTheFolderLeft) {
  const bool strips = GetParam().command == "contour";
  LoopbackCutter cutter;
  // The port saved before the click, as a user who set it once has it.
  ASSERT_TRUE(CreateDirectoryW(Work().c_str(), nullptr));
  std::ofstream(std::filesystem::path(Work() + L"\\Config.ini"), std::ios::binary)
      << "[SENDER]\r\nPORT=" << cutter.Port() << "\r\n";
  StartToolbar();
  RunCommand();
  if (HasFatalFailure()) return;

  // Dialog 102 of the sender the command started.
  HWND dialog = WaitFor<HWND>([] { return FindWindowW(L"#32770", L"Kerfline-CUT"); });
  ASSERT_NE(dialog, nullptr) << "no sender window: " << Situation() << "; messages: " << messages_;
  HWND send = GetDlgItem(dialog, senddialog::kSend);
  ASSERT_TRUE(WaitFor<bool>([&] { return IsWindowEnabled(send) != FALSE; }))
      << "Send never became live";
  const std::string expected = sender::SessionBytes(
      Narrow(CopyOfWork()), strips ? JobChoice::kMultiSegment : JobChoice::kSingle);
  ASSERT_FALSE(expected.empty());

  PostMessageW(send, BM_CLICK, 0, 0);
  HWND progress = GetDlgItem(dialog, senddialog::kProgressText);
  const auto sentAll = [&] { return WindowText(progress).rfind(L"Sent ", 0) == 0; };
  const Answers answers = AnswerYesUntil(dialog, L"Mark detection finished ?", sentAll);
  ASSERT_FALSE(answers.stuck) << "the question stayed";
  const int answered = answers.count;
  const bool sent = sentAll();
  ASSERT_TRUE(sent) << Narrow(WindowText(progress)) << "; " << answered << " questions answered";
  EXPECT_EQ(answered, strips ? 3 : 0);
  const std::string received = cutter.Received();
  if (received != expected) {
    const auto [differs, ignored] =
        std::mismatch(expected.begin(), expected.end(), received.begin(), received.end());
    ADD_FAILURE() << "the cutter's bytes differ from byte " << (differs - expected.begin())
                  << " of " << expected.size() << " (received " << received.size()
                  << ")\n--- expected:\n"
                  << Shown(expected) << "\n--- received:\n"
                  << Shown(received);
  }
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor<bool>([&] { return !IsWindow(dialog); })) << "the sender did not close";
  // The job reached the cutter: its files are gone, the settings stay (and the lock's file,
  // which is no one's once its holder is gone).
  std::map<std::string, std::string> left;
  ReadTree(Work(), "", left);
  left.erase(sender::kLockFileName);
  std::string names;
  for (const auto& file : left) names += file.first + " ";
  EXPECT_EQ(names, "Config.ini ");
  CloseToolbar();
}

INSTANTIATE_TEST_SUITE_P(Cases, RealSenderTest, ::testing::ValuesIn(RealSenderCases()));

}  // namespace
}  // namespace kerfline::testing
