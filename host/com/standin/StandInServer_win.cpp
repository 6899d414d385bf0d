// The stand-in host as an in-process COM server: the host class over a document beside the DLL.
//
// The toolbar reads no command line, so the server takes everything from its own folder:
// "document.json" (a document of the simulated host) is loaded when the application object is
// created; "host.log" (the host calls that changed the document) and "document-after.json"
// (the document as the calls left it) are rewritten after every call that changed something;
// "server-error.txt" gets whatever kept the server from doing so.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/com/standin/StandInObjects.h"
#include "host/sim/SimulatedHost.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace kerfline::standin {

namespace {

HMODULE gModule = nullptr;
LONG gLocks = 0;

constexpr const char* kDocumentName = "document.json";
constexpr const char* kHostLogName = "host.log";
constexpr const char* kDocumentAfterName = "document-after.json";
constexpr const char* kErrorName = "server-error.txt";

// This DLL's own file, wide or ANSI.
std::wstring ModulePathW() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(gModule, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
}

std::string ServerFolder() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(gModule, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) {
      const std::string file(path.data(), length);
      return file.substr(0, file.find_last_of("\\/"));
    }
    path.resize(path.size() * 2);
  }
}

// The server has no window and no caller that reads its errors: they go into a file.
void ReportError(const std::string& folder, const std::string& problem) noexcept {
  try {
    AppendToFile(JoinPath(folder, kErrorName), problem + "\r\n");
  } catch (...) {
  }
}

class FileSession final : public Session {
 public:
  FileSession(SimulatedHost host, std::string folder)
      : host_(std::move(host)), folder_(std::move(folder)) {}

  // The files exist from the start, empty log included, as the command line writes them.
  void Start() { WriteFiles(); }

  void AfterCall() noexcept override {
    if (host_.HostLog().size() == written_) return;
    try {
      WriteFiles();
    } catch (const std::exception& error) {
      ReportError(folder_, std::string("writing the host log: ") + error.what());
    }
  }

 private:
  void WriteFiles() {
    host_.Save(JoinPath(folder_, kDocumentAfterName));
    WriteNewFile(JoinPath(folder_, kHostLogName), host_.HostLogText());
    written_ = host_.HostLog().size();
  }

  SimulatedHost host_;
  std::string folder_;
  size_t written_ = 0;
};

HRESULT CreateApplication(REFIID iid, void** out) noexcept {
  std::string folder;
  try {
    folder = ServerFolder();
    SimulatedHost host = SimulatedHost::Load(JoinPath(folder, kDocumentName));
    auto session = std::make_shared<FileSession>(host, folder);
    session->Start();
    // A document that says the host is not running refuses the object here.
    com::IHostApplication* application = ServeApplication(host.CreateApplication(), session);
    const HRESULT status = application->QueryInterface(iid, out);
    application->Release();
    return status;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const HostError&) {
    return CO_E_SERVER_EXEC_FAILURE;
  } catch (const std::exception& error) {
    ReportError(folder, error.what());
    return E_FAIL;
  }
}

class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // One object for the module's life: its references keep the module, not the object.
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&gLocks)) + 1;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    return static_cast<ULONG>(InterlockedDecrement(&gLocks)) + 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreateApplication(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      InterlockedIncrement(&gLocks);
    } else {
      InterlockedDecrement(&gLocks);
    }
    return S_OK;
  }
};

ClassFactory gFactory;

// "CLSID\{0EAE0001-...}": the registry key of the host application class.
std::wstring ClassKey() {
  wchar_t clsid[40] = {};
  StringFromGUID2(com::kHostApplicationClass, clsid, 40);
  return std::wstring(L"CLSID\\") + clsid;
}

bool SetText(const std::wstring& keyName, const wchar_t* valueName, const std::wstring& value) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LSTATUS status =
      RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

}  // namespace

}  // namespace kerfline::standin

using namespace kerfline::standin;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    gModule = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, kerfline::com::kHostApplicationClass)) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return gFactory.QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow() {
  return LiveObjects() == 0 && InterlockedCompareExchange(&gLocks, 0, 0) == 0 ? S_OK : S_FALSE;
}

// As regsvr32 does it: the class, this file as its in-process server, the apartment model of
// the toolbar's one thread.
STDAPI DllRegisterServer() {
  const std::wstring key = ClassKey();
  const std::wstring path = ModulePathW();
  if (path.empty() || !SetText(key, nullptr, L"Kerfline host stand-in") ||
      !SetText(key + L"\\InprocServer32", nullptr, path) ||
      !SetText(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment")) {
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

STDAPI DllUnregisterServer() {
  const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
