// Test doubles for whole job commands: a recording toolbar, a platform that records starts, a temp job world.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/sim/SimulatedHost.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ForwardingPlatform.h"
#include "shell/Program.h"
#include "shell/Settings.h"
#include "shell/TracingToolbar.h"
#include "tests/support/TestFolder.h"

namespace kerfline::testing {

// The system's platform with a program folder of the test's own; program starts are recorded,
// and a program that is not there fails to start as it would.
class TestPlatform final : public ForwardingPlatform {
 public:
  explicit TestPlatform(std::string programFolder)
      : ForwardingPlatform(SystemPlatform()), programFolder_(std::move(programFolder)) {}

  std::string ProgramFolder() override { return programFolder_; }
  void StartProcess(const std::string& path) override {
    if (!inner_.FileExists(path)) throw FileNotFoundError(path);
    starts.push_back(path);
  }
  void ShellOpen(const std::string& path) override { opened.push_back(path); }
  void ShowMessageBox(std::string_view text, MessageIcon) override {
    ADD_FAILURE() << "a job command showed a message box past the toolbar: " << text;
  }

  std::vector<std::string> starts;
  std::vector<std::string> opened;

 private:
  std::string programFolder_;
};

// A work folder and a program folder with both senders installed; the program loaded as the
// toolbar's load leaves it.
class JobWorld {
 private:
  TestFolder root_;  // first: made before and removed after everything in it

 public:
  explicit JobWorld(std::string_view document) {
    workFolder = root_.File("work");
    programFolder = root_.File("programs");
    std::filesystem::create_directories(workFolder);
    std::filesystem::create_directories(programFolder);
    Install("Bladesend.exe");
    Install("Kerfline-Multi.exe");
    host =
        std::make_unique<SimulatedHost>(SimulatedHost::Parse(document, "test.json", root_.Path()));
    platform = std::make_unique<TestPlatform>(programFolder);
    program = std::make_unique<Program>(*platform, host->Factory());
    program->workFolder = workFolder;
    program->settings.InitLanguage(program->workFolder);
  }

  void Install(std::string_view name) { WriteNewFile(ProgramPath(name), "stand-in"); }
  void Uninstall(std::string_view name) { std::filesystem::remove(ProgramPath(name)); }
  std::string WorkPath(std::string_view name) const { return JoinPath(workFolder, name); }
  std::string ProgramPath(std::string_view name) const { return JoinPath(programFolder, name); }
  std::string Read(std::string_view name) const { return ReadWholeFile(WorkPath(name)); }
  bool Exists(std::string_view name) const { return std::filesystem::exists(WorkPath(name)); }
  void Write(std::string_view name, std::string_view bytes) { WriteNewFile(WorkPath(name), bytes); }

  // A key of Config.ini, or "<missing>".
  std::string Setting(const std::string& section, const std::string& key) const {
    char buffer[256] = {};
    platform->ReadProfileString(section, key, "<missing>", buffer, sizeof buffer,
                                program->settings.Path());
    return buffer;
  }
  void PutSetting(const std::string& section, const std::string& key, const std::string& value) {
    program->settings.WriteIniString(section, key, value);
  }

  std::string workFolder;
  std::string programFolder;
  std::unique_ptr<SimulatedHost> host;
  std::unique_ptr<TestPlatform> platform;
  std::unique_ptr<Program> program;
  // The command's own messages are warnings; the splitter's have no icon.
  MessageIcon expectedIcon = MessageIcon::kWarning;
  // The toolbar's visible events in order: "busy", "ready", "message TEXT".
  TracingToolbar toolbar{{}, [this](const std::string& text, MessageIcon icon) {
                           EXPECT_EQ(icon, expectedIcon) << text;
                         }};
};

// The bytes the simulated export writes before its drawing: "IN;" and 77 ";".
inline std::string Preamble() { return "IN;" + std::string(77, ';'); }

// bytes written over the start of file, as the job files hold them.
inline std::string Overwritten(std::string file, std::string_view start) {
  if (file.size() < start.size()) file.resize(start.size());
  file.replace(0, start.size(), start);
  return file;
}

inline std::vector<std::string> Lines(std::initializer_list<std::string> lines) { return lines; }

}  // namespace kerfline::testing

namespace kerfline::testing {

// A one-page document in the host's default unit (inches until the frame is reset), lengths
// in millimetres; layers and selection as JSON text.
inline std::string Document(std::string_view layers, std::string_view selection,
                            std::string_view extra = "") {
  std::string text =
      R"({"format": "kerfline-document/1", "pages": [{"name": "Page 1", "layers": [)";
  text.append(layers).append(R"(]}], "selection": [)").append(selection).append("]");
  if (!extra.empty()) text.append(", ").append(extra);
  text.append("}");
  return text;
}

inline std::vector<std::string> FrameReset() {
  return {"frame frameValueA 0", "frame frameValueB 0", "frame frameModeA 3", "frame frameModeB 3"};
}

// Host log lines put together from pieces.
class LogBuilder {
 public:
  LogBuilder& Add(std::string line) {
    lines_.push_back(std::move(line));
    return *this;
  }
  LogBuilder& Frame() {
    for (auto& line : FrameReset()) lines_.push_back(line);
    return *this;
  }
  LogBuilder& Included(std::string_view layer, bool on) {
    return Add("setIncluded " + std::string(layer) + (on ? " true" : " false"));
  }
  std::vector<std::string> Build() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

}  // namespace kerfline::testing
