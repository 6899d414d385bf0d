// The work folder's sender lock on Windows (a lock file nobody else may open, gone with its process) and the COM port list.
#include "sender/SenderLock.h"

#include "platform/Platform.h"
#include "platform/win32/Win32Failure.h"
#include "platform/win32/Win32Window.h"
#include "sender/SenderJob.h"

namespace kerfline::sender {

namespace {

class ExclusiveFileLock final : public SenderLock {
 public:
  explicit ExclusiveFileLock(HANDLE file) : file_(file) {}
  ~ExclusiveFileLock() override { ::CloseHandle(file_); }

 private:
  HANDLE file_;
};

constexpr unsigned kLastComPort = 256;

}  // namespace

std::unique_ptr<SenderLock> LockWorkFolder(const std::string& workFolder) {
  const std::string path = JoinPath(workFolder, kLockFileName);
  // The file stays; only an open handle with no sharing says a sender runs, and the system
  // closes it when its process ends, however it ends.
  const HANDLE file =
      ::CreateFileW(win32::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const std::error_code cause = win32::LastWin32Error("CreateFile").Cause();
    if (cause.value() == ERROR_SHARING_VIOLATION) {
      throw SenderError(kAlreadyRunning, "another sender holds " + path, path);
    }
    throw FileAccessError("CreateFile", path, cause);
  }
  return std::make_unique<ExclusiveFileLock>(file);
}

std::vector<std::string> ListSerialPorts() {
  // A COM port is a DOS device name the system knows; asking for each is quicker than opening
  // each and finds ports another program holds open too.
  std::vector<std::string> ports;
  wchar_t target[1024];
  for (unsigned number = 1; number <= kLastComPort; ++number) {
    const std::wstring name = L"COM" + std::to_wstring(number);
    if (::QueryDosDeviceW(name.c_str(), target, static_cast<DWORD>(std::size(target))) != 0 ||
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      ports.push_back("COM" + std::to_string(number));
    }
  }
  return ports;
}

}  // namespace kerfline::sender
