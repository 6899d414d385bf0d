// A small application-class base and module start-up of our own, standing in for the class library a resource library is built on.
#pragma once

#include <windows.h>

#include <span>

namespace kerfline {

class WinApp;

// One entry of a message map: a message (with, for commands, its notification code and id
// range) and the member that handles it.
using MessageHandler = void (WinApp::*)();
struct MessageMapEntry {
  UINT message = 0;
  UINT code = 0;
  UINT firstId = 0;
  UINT lastId = 0;
  MessageHandler handler = nullptr;
};

// A class's own entries, searched before the map of its base class.
struct MessageMap {
  const MessageMap* base = nullptr;
  std::span<const MessageMapEntry> entries;
};

// What the framework keeps for one module (a program or a library).
struct ModuleState {
  HINSTANCE instance = nullptr;
  WinApp* app = nullptr;                  // set by the application object's constructor
  DWORD threadSlot = TLS_OUT_OF_INDEXES;  // where each thread keeps its ThreadState
  bool started = false;
  bool resourceModule = false;  // in the list that FindResourceModule searches
  ModuleState* nextResourceModule = nullptr;
};

// What the framework keeps for one module on one thread, made on first use.
struct ThreadState {
  ModuleState* module = nullptr;
};

// The module this code is linked into. Constant-initialised, so that the application
// object's constructor can register in it whatever order the static constructors run in.
ModuleState& ThisModule();

class WinApp {
 public:
  // No name: the application has no name of its own.
  explicit WinApp(const wchar_t* appName = nullptr, ModuleState& module = ThisModule());
  virtual ~WinApp();
  WinApp(const WinApp&) = delete;
  WinApp& operator=(const WinApp&) = delete;

  // Run once the module has started; false refuses the start.
  virtual bool InitInstance();
  // Run when the module ends (or its start is refused); the module's exit code.
  virtual int ExitInstance();
  virtual const MessageMap& GetMessageMap() const;

  const wchar_t* AppName() const { return appName_; }
  ModuleState& Module() const { return module_; }

  static constexpr MessageMap kMessageMap{};

 private:
  const wchar_t* appName_;
  ModuleState& module_;
};

// The entry procedure of a library built on the framework, for each reason Windows calls it:
// process attach starts the module for instance, runs the application's InitInstance and
// registers the module as one that carries resources (FALSE when any of it fails); thread
// detach ends the thread's state; process detach runs ExitInstance and ends the module.
BOOL RunLibraryEntry(ModuleState& module, HINSTANCE instance, DWORD reason);

// The calling thread's state for a started module, made on first use; nullptr when the
// module has not started or memory is short.
ThreadState* CurrentThreadState(ModuleState& module);
bool HasThreadState(const ModuleState& module);

// The first registered resource module, newest first, that holds the resource; or nullptr.
HINSTANCE FindResourceModule(LPCWSTR type, LPCWSTR name);

}  // namespace kerfline
