// A fresh folder under the system's temp folder for one test, removed with everything in it.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace kerfline {

class TestFolder {
 public:
  TestFolder() {
    static std::atomic<int> counter = 0;
    const auto name =
        "kerfline-test-" + std::to_string(NowTicks()) + "-" + std::to_string(counter++);
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder as the program spells paths (narrow, the system's separator).
  std::string Path() const { return path_.string(); }
  std::string File(std::string_view name) const { return JoinPath(Path(), name); }

  static void Write(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The file's bytes, or nothing when it does not exist.
  static std::optional<std::string> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static long long NowTicks() {
    return static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count() %
                                  1000000007);
  }
  std::filesystem::path path_;
};

}  // namespace kerfline
