// The application-class base, the module and thread states and the entry procedure of a library on the framework.
#include "glossa/WinApp.h"

#include <new>
#include <vector>

namespace kerfline {
namespace {

constinit ModuleState thisModule{};

// Registered resource modules, newest first. The loader calls entry procedures one at a time,
// but a search may run on any thread.
constinit SRWLOCK resourceModulesLock = SRWLOCK_INIT;
constinit ModuleState* resourceModules = nullptr;

// Holds an SRW lock, shared or exclusive, for one scope.
class ScopedLock {
 public:
  ScopedLock(SRWLOCK& lock, bool exclusive) : lock_(lock), exclusive_(exclusive) {
    exclusive_ ? AcquireSRWLockExclusive(&lock_) : AcquireSRWLockShared(&lock_);
  }
  ~ScopedLock() { exclusive_ ? ReleaseSRWLockExclusive(&lock_) : ReleaseSRWLockShared(&lock_); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  SRWLOCK& lock_;
  bool exclusive_;
};

bool StartModule(ModuleState& module, HINSTANCE instance) {
  module.instance = instance;
  module.threadSlot = TlsAlloc();
  if (module.threadSlot == TLS_OUT_OF_INDEXES) {
    module.instance = nullptr;
    return false;
  }
  module.started = true;
  return true;
}

void RegisterResourceModule(ModuleState& module) {
  ScopedLock lock(resourceModulesLock, true);
  module.nextResourceModule = resourceModules;
  resourceModules = &module;
  module.resourceModule = true;
}

void UnregisterResourceModule(ModuleState& module) {
  ScopedLock lock(resourceModulesLock, true);
  for (ModuleState** link = &resourceModules; *link != nullptr;
       link = &(*link)->nextResourceModule) {
    if (*link == &module) {
      *link = module.nextResourceModule;
      break;
    }
  }
  module.nextResourceModule = nullptr;
  module.resourceModule = false;
}

void EndThreadState(ModuleState& module) {
  if (!module.started) return;
  delete static_cast<ThreadState*>(TlsGetValue(module.threadSlot));
  TlsSetValue(module.threadSlot, nullptr);
}

// Ends what StartModule and RegisterResourceModule began, and the calling thread's state.
// Threads that ended while the module ran have ended their states at thread detach; the
// states of threads still running when a library is freed cannot be reached from here.
void EndModule(ModuleState& module) {
  if (module.resourceModule) UnregisterResourceModule(module);
  EndThreadState(module);
  TlsFree(module.threadSlot);
  module.threadSlot = TLS_OUT_OF_INDEXES;
  module.instance = nullptr;
  module.started = false;
}

// Nothing may leave an entry procedure: an exception from the application is a failure.
bool RunInitInstance(WinApp& app) {
  try {
    return app.InitInstance();
  } catch (...) {
    return false;
  }
}

void RunExitInstance(WinApp& app) {
  try {
    app.ExitInstance();
  } catch (...) {
  }
}

bool AttachModule(ModuleState& module, HINSTANCE instance) {
  if (module.started) return true;
  if (!StartModule(module, instance)) return false;
  if (module.app != nullptr && !RunInitInstance(*module.app)) {
    RunExitInstance(*module.app);
    EndModule(module);
    return false;
  }
  RegisterResourceModule(module);
  return true;
}

void DetachModule(ModuleState& module) {
  if (!module.started) return;  // the attach failed and has cleaned up
  if (module.app != nullptr) RunExitInstance(*module.app);
  EndModule(module);
}

}  // namespace

ModuleState& ThisModule() { return thisModule; }

WinApp::WinApp(const wchar_t* appName, ModuleState& module) : appName_(appName), module_(module) {
  module_.app = this;
}

WinApp::~WinApp() {
  if (module_.app == this) module_.app = nullptr;
}

bool WinApp::InitInstance() { return true; }

int WinApp::ExitInstance() { return 0; }

const MessageMap& WinApp::GetMessageMap() const { return kMessageMap; }

BOOL RunLibraryEntry(ModuleState& module, HINSTANCE instance, DWORD reason) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: return AttachModule(module, instance) ? TRUE : FALSE;
    case DLL_THREAD_DETACH: EndThreadState(module); return TRUE;
    case DLL_PROCESS_DETACH: DetachModule(module); return TRUE;
    default: return TRUE;
  }
}

ThreadState* CurrentThreadState(ModuleState& module) {
  if (!module.started) return nullptr;
  auto* state = static_cast<ThreadState*>(TlsGetValue(module.threadSlot));
  if (state != nullptr) return state;
  state = new (std::nothrow) ThreadState{&module};
  if (state != nullptr && !TlsSetValue(module.threadSlot, state)) {
    delete state;
    return nullptr;
  }
  return state;
}

bool HasThreadState(const ModuleState& module) {
  return module.started && TlsGetValue(module.threadSlot) != nullptr;
}

HINSTANCE FindResourceModule(LPCWSTR type, LPCWSTR name) {
  // The search itself runs outside the lock: an entry procedure holds the loader's lock when
  // it takes ours, and a resource search may need the loader's.
  std::vector<HINSTANCE> modules;
  {
    ScopedLock lock(resourceModulesLock, false);
    for (ModuleState* module = resourceModules; module != nullptr;
         module = module->nextResourceModule) {
      modules.push_back(module->instance);
    }
  }
  for (HINSTANCE module : modules) {
    if (FindResourceW(module, name, type) != nullptr) return module;
  }
  return nullptr;
}

}  // namespace kerfline
