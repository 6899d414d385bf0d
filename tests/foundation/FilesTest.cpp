// File failures: the toolbar's text kept, the file and the system's reason beside it, and every
// failed write heard by the thread's listener before it is raised.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/support/TestFolder.h"

namespace kerfline {
namespace {

class Heard final : public WriteFailureListener {
 public:
  void WriteFailed(const RunTimeError& failure) override { failures.push_back(failure); }
  std::vector<RunTimeError> failures;
};

struct FailureCase {
  const char* what;
  std::function<void(const std::string& path)> step;
  int32_t number;
  std::string descriptionBeforePath;
  bool write;  // heard by the listener
};

const FailureCase kMissingFolderCases[] = {
    {"new file", [](const std::string& path) { WriteNewFile(path, "x"); }, 75,
     "Path/File access error: fopen(wb) ", true},
    {"append", [](const std::string& path) { AppendToFile(path, "x"); }, 75,
     "Path/File access error: fopen(ab) ", true},
    {"overwrite at the start", [](const std::string& path) { OverwriteAtStart(path, "x"); }, 75,
     "Path/File access error: fopen(w+b) ", true},
    {"writer", [](const std::string& path) { NewFileWriter writer(path); }, 75,
     "Path/File access error: fopen(wb) ", true},
    {"whole read", [](const std::string& path) { ReadWholeFile(path); }, 53, "File not found: ",
     false},
    {"reader", [](const std::string& path) { FileReader reader(path); }, 53, "File not found: ",
     false},
};

TEST(FileFailureTest, KeepsTheTextAndAddsTheFileAndTheReason) {
  TestFolder folder;
  const std::string path = JoinPath(folder.File("missing"), "f1.plt");
  for (const FailureCase& c : kMissingFolderCases) {
    Heard heard;
    ListenForWriteFailures listening(&heard);
    try {
      c.step(path);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const RunTimeError& failure) {
      EXPECT_EQ(failure.Number(), c.number) << c.what;
      EXPECT_EQ(failure.Description(), c.descriptionBeforePath + path) << c.what;
      EXPECT_EQ(failure.Path(), path) << c.what;
      EXPECT_EQ(failure.Cause(), std::errc::no_such_file_or_directory) << c.what;
    }
    ASSERT_EQ(heard.failures.size(), c.write ? 1u : 0u) << c.what;
    if (c.write) {
      EXPECT_EQ(heard.failures[0].Description(), c.descriptionBeforePath + path) << c.what;
    }
  }
}

TEST(FileFailureTest, ListenersNestAndNobodyHearsInsideNull) {
  TestFolder folder;
  const std::string path = JoinPath(folder.File("missing"), "f1.plt");
  const auto failWrite = [&] {
    try {
      WriteNewFile(path, "x");
    } catch (const RunTimeError&) {
    }
  };
  Heard outer, inner;
  {
    ListenForWriteFailures listeningOuter(&outer);
    failWrite();
    {
      ListenForWriteFailures listeningInner(&inner);
      failWrite();
      {
        ListenForWriteFailures nobody(nullptr);
        failWrite();
      }
      failWrite();
    }
    failWrite();
  }
  failWrite();
  EXPECT_EQ(outer.failures.size(), 2u);
  EXPECT_EQ(inner.failures.size(), 2u);
}

}  // namespace
}  // namespace kerfline
