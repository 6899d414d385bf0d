// The application-class base, the module and thread states and the entry procedure of a library on the framework.
#include "glossa/WinApp.h"

#include <new>

namespace kerfline {
namespace {

constinit ModuleState thisModule{};

// Registered resource modules, newest first. The loader calls entry procedures one at a time,
// but a search may run on any thread.
constinit SRWLOCK resourceModulesLock = SRWLOCK_INIT;
constinit ModuleState* resourceModules = nullptr;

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
  AcquireSRWLockExclusive(&resourceModulesLock);
  module.nextResourceModule = resourceModules;
  resourceModules = &module;
  module.resourceModule = true;
  ReleaseSRWLockExclusive(&resourceModulesLock);
}

void UnregisterResourceModule(ModuleState& module) {
  AcquireSRWLockExclusive(&resourceModulesLock);
  for (ModuleState** link = &resourceModules; *link != nullptr; link = &(*link)->nextResourceModule) {
    if (*link == &module) {
      *link = module.nextResourceModule;
      break;
    }
  }
  module.nextResourceModule = nullptr;
  module.resourceModule = false;
  ReleaseSRWLockExclusive(&resourceModulesLock);
}

void EndThreadState(ModuleState& module) {
  if (!module.started) return;
  delete static_cast<ThreadState*>(TlsGetValue(module.threadSlot));
  TlsSetValue(module.threadSlot, nullptr);
}

// Ends what StartModule and RegisterResourceModule began. Other threads' states are gone
// already: Windows detaches every thread before the process detaches a library.
void EndModule(ModuleState& module) {
  if (module.resourceModule) UnregisterResourceModule(module);
  EndThreadState(module);
  TlsFree(module.threadSlot);
  module.threadSlot = TLS_OUT_OF_INDEXES;
  module.instance = nullptr;
  module.started = false;
}

bool RunInitInstance(WinApp& app) {
  try {
    return app.InitInstance();
  } catch (...) {
    return false;  // nothing may leave an entry procedure; a failed start refuses the load
  }
}

bool AttachModule(ModuleState& module, HINSTANCE instance) {
  if (module.started) return true;
  if (!StartModule(module, instance)) return false;
  if (module.app != nullptr && !RunInitInstance(*module.app)) {
    module.app->ExitInstance();
    EndModule(module);
    return false;
  }
  RegisterResourceModule(module);
  return true;
}

void DetachModule(ModuleState& module) {
  if (!module.started) return;  // the attach failed and has cleaned up
  if (module.app != nullptr) module.app->ExitInstance();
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
    case DLL_PROCESS_ATTACH:
      return AttachModule(module, instance) ? TRUE : FALSE;
    case DLL_THREAD_DETACH:
      EndThreadState(module);
      return TRUE;
    case DLL_PROCESS_DETACH:
      DetachModule(module);
      return TRUE;
    default:
      return TRUE;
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
  AcquireSRWLockShared(&resourceModulesLock);
  HINSTANCE found = nullptr;
  for (ModuleState* module = resourceModules; module != nullptr && found == nullptr;
       module = module->nextResourceModule) {
    if (FindResourceW(module->instance, name, type) != nullptr) found = module->instance;
  }
  ReleaseSRWLockShared(&resourceModulesLock);
  return found;
}

}  // namespace kerfline
