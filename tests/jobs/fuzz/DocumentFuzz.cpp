// libFuzzer target: any document of the simulated host, loaded, then the cut and the contour-cut
// commands run on it with every file in a folder held in memory.
//
// The first byte picks the commands (cut, contour-cut or both) and whether the senders are
// installed; the rest is the document. A document may name its user data folder anywhere, so
// one that names it at all is left out: the loader would create folders there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/sim/SimulatedHost.h"
#include "jobs/ContourCommand.h"
#include "jobs/CutCommand.h"
#include "platform/Files.h"
#include "platform/ForwardingPlatform.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/Toolbar.h"

namespace {

namespace fs = std::filesystem;
using namespace kerfline;

// The system's files, nothing started and nothing shown.
class QuietPlatform final : public ForwardingPlatform {
 public:
  explicit QuietPlatform(std::string programFolder)
      : ForwardingPlatform(SystemPlatform()), programFolder_(std::move(programFolder)) {}
  std::string ProgramFolder() override { return programFolder_; }
  void StartProcess(const std::string&) override {}
  void ShellOpen(const std::string&) override {}
  void ShowMessageBox(std::string_view, MessageIcon) override {}

 private:
  std::string programFolder_;
};

class QuietToolbar final : public Toolbar {
 public:
  void BeforeSend() override {}
  void AfterSend() override {}
  void ShowMessage(std::string_view, MessageIcon) override {}
};

// One folder for every run, in shared memory where the system has it.
struct World {
  World() {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "kerfline-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    root = pattern;
    programs = (root / "programs").string();
    fs::create_directories(programs);
  }
  ~World() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
  std::string programs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto peek = nlohmann::json::parse(text, nullptr, false);
  if (peek.is_object() && peek.contains("userDataFolder")) return 0;

  std::optional<SimulatedHost> host;
  try {
    host = SimulatedHost::Parse(text, "fuzz.json", world.root.string());
  } catch (const DocumentError&) {
    return 0;
  }
  const std::string workFolder = (world.root / "work").string();
  std::error_code ignored;
  fs::remove_all(workFolder, ignored);
  fs::create_directory(workFolder);
  for (const char* sender : {"Bladesend.exe", "Kerfline-Multi.exe"}) {
    const std::string path = JoinPath(world.programs, sender);
    if (choice & 4) {
      WriteNewFile(path, "stand-in");
    } else {
      fs::remove(path, ignored);
    }
  }

  QuietPlatform platform(world.programs);
  QuietToolbar toolbar;
  Program program(platform, host->Factory());
  program.workFolder = workFolder;
  program.settings.InitLanguage(program.workFolder);
  if (choice % 3 != 1) RunCutCommand(program, toolbar);
  if (choice % 3 != 0) ContouroutClick(program, toolbar);
  host->DocumentText();
  return 0;
}
