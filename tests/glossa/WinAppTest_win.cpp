// Glossa's application class and the library entry procedure: start-up, refusal of a failed start, per-thread end, exit.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "glossa/GlossaApp.h"
#include "glossa/WinApp.h"

namespace kerfline {
namespace {

// Drives application objects through their start and end without a running program around them.
// The first test checks a plain CGlossaApp and its link with ThisModule; the LibraryEntry tests
// give RunLibraryEntry a ModuleState of their own, a RecordingApp that counts the calls, and a
// resource library mapped as data. Attach has to come first: the resource registration is expected
// only between a successful attach and the process detach.
TEST(GlossaApp, HasNoNameAndAnEmptyMessageMapThatChainsToTheBase) {
  CGlossaApp app;
  EXPECT_EQ(app.AppName(), nullptr);
  EXPECT_EQ(&app.Module(), &ThisModule());
  EXPECT_EQ(ThisModule().app, &app);

  const MessageMap& map = app.GetMessageMap();
  EXPECT_TRUE(map.entries.empty());
  EXPECT_EQ(map.base, &WinApp::kMessageMap);
  EXPECT_EQ(map.base->base, nullptr);
  EXPECT_TRUE(map.base->entries.empty());

  EXPECT_TRUE(app.InitInstance());
  EXPECT_EQ(app.ExitInstance(), 0);
}

enum class Start { kSucceeds, kFails, kThrows };

// An application in a module of its own, counting what the entry procedure asks of it.
class RecordingApp : public WinApp {
 public:
  RecordingApp(ModuleState& module, Start start) : WinApp(nullptr, module), start_(start) {}
  bool InitInstance() override {
    ++inits_;
    // Thrown after the count, so the tests see one InitInstance call for each kind of start.
    if (start_ == Start::kThrows) throw std::runtime_error("start-up failed");
    return start_ == Start::kSucceeds;
  }
  int ExitInstance() override {
    ++exits_;
    return 0;
  }
  int inits_ = 0;
  int exits_ = 0;

 private:
  Start start_;
};

class LibraryEntry : public testing::Test {
 protected:
  void SetUp() override {
    // A library with resources, so that the registration can be seen through a search.
    wchar_t program[MAX_PATH];
    std::wstring path(program, GetModuleFileNameW(nullptr, program, MAX_PATH));
    // If no separator is found, npos + 1 is 0 and the bare file name is left.
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"Glossa.dll";
    // Mapped as data, the library does not run its own entry procedure, so attach and detach come
    // only from the tests' calls.
    instance_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(instance_, nullptr);
  }
  void TearDown() override { FreeLibrary(instance_); }

  bool Registered() const {
    return FindResourceModule(MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(132)) == instance_;
  }

  HINSTANCE instance_ = nullptr;
};

TEST_F(LibraryEntry, AttachStartsInitialisesAndRegistersDetachEndsAndExits) {
  // Declared before the app, which is built on it, so that it is destroyed after the app.
  ModuleState module;
  RecordingApp app(module, Start::kSucceeds);
  ASSERT_EQ(RunLibraryEntry(module, instance_, DLL_PROCESS_ATTACH), TRUE);
  EXPECT_TRUE(module.started);
  EXPECT_EQ(module.instance, instance_);
  EXPECT_EQ(app.inits_, 1);
  EXPECT_EQ(app.exits_, 0);
  EXPECT_TRUE(Registered());

  ASSERT_NE(CurrentThreadState(module), nullptr);
  EXPECT_EQ(CurrentThreadState(module)->module, &module);
  EXPECT_EQ(RunLibraryEntry(module, instance_, DLL_THREAD_DETACH), TRUE);
  EXPECT_FALSE(HasThreadState(module));
  EXPECT_EQ(app.exits_, 0);

  // The thread detach removed the state; asking for it again gives the process detach one to
  // clear.
  CurrentThreadState(module);
  EXPECT_EQ(RunLibraryEntry(module, instance_, DLL_PROCESS_DETACH), TRUE);
  EXPECT_EQ(app.exits_, 1);
  EXPECT_FALSE(module.started);
  EXPECT_FALSE(Registered());
  EXPECT_FALSE(HasThreadState(module));
}

TEST_F(LibraryEntry, AFailedStartIsReportedAndLeavesNothingBehind) {
  for (Start start : {Start::kFails, Start::kThrows}) {
    SCOPED_TRACE(start == Start::kFails ? "InitInstance returns false" : "InitInstance throws");
    ModuleState module;
    RecordingApp app(module, start);
    EXPECT_EQ(RunLibraryEntry(module, instance_, DLL_PROCESS_ATTACH), FALSE);
    EXPECT_EQ(app.inits_, 1);
    // ExitInstance is expected once even though InitInstance failed or threw; the later detach
    // must not call it again.
    EXPECT_EQ(app.exits_, 1);
    EXPECT_FALSE(module.started);
    EXPECT_EQ(module.threadSlot, static_cast<DWORD>(TLS_OUT_OF_INDEXES));
    EXPECT_FALSE(Registered());
    EXPECT_EQ(CurrentThreadState(module), nullptr);

    // After a refused attach the runtime still sends the detach: it must change nothing.
    EXPECT_EQ(RunLibraryEntry(module, instance_, DLL_PROCESS_DETACH), TRUE);
    EXPECT_EQ(app.exits_, 1);
  }
}

}  // namespace
}  // namespace kerfline
