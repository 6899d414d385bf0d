// The three ways files are written: what each leaves behind when it fails or meets a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/support/TestFolder.h"
#ifndef _WIN32
#include "tests/support/FileSizeLimit.h"
#endif

namespace kerfline {
namespace {

struct Writer {
  const char* name;
  std::function<void(const std::string&)> write;
  std::string_view onOldFile;  // what "old-bytes" becomes
};

const Writer kWriters[] = {
    {"OverwriteAtStart", [](const std::string& p) { OverwriteAtStart(p, "NEW"); }, "NEW-bytes"},
    {"AppendToFile", [](const std::string& p) { AppendToFile(p, "NEW"); }, "old-bytesNEW"},
    {"WriteNewFile", [](const std::string& p) { WriteNewFile(p, "NEW"); }, "NEW"},
    {"NewFileWriter",
     [](const std::string& p) {
       NewFileWriter file(p);
       file.Write("NEW");
       file.Close();
     },
     "NEW"},
};

TEST(Files, EachWriterCreatesAMissingFileAndWritesOverAnOldOne) {
  for (const Writer& w : kWriters) {
    TestFolder folder;
    w.write(folder.File("job"));
    EXPECT_EQ(TestFolder::Read(folder.File("job")), "NEW") << w.name;
    TestFolder::Write(folder.File("old"), "old-bytes");
    w.write(folder.File("old"));
    EXPECT_EQ(TestFolder::Read(folder.File("old")), w.onOldFile) << w.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2) << w.name;
  }
}

TEST(Files, ReadOfAMissingFileNamesItAndTheReason) {
  TestFolder folder;
  try {
    ReadWholeFile(folder.File("gone.plt"));
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.Description(), "File not found: " + folder.File("gone.plt"));
    EXPECT_EQ(error.Reason(), "No such file or directory");
  }
}

#ifndef _WIN32
TEST(Files, NoWriterFollowsALinkPlantedInTheFilesPlace) {
  for (const Writer& w : kWriters) {
    TestFolder folder;
    TestFolder::Write(folder.File("victim"), "not yours");
    std::filesystem::create_symlink(folder.File("victim"), folder.File("job"));
    try {
      w.write(folder.File("job"));
    } catch (const RunTimeError&) {
    }
    EXPECT_EQ(TestFolder::Read(folder.File("victim")), "not yours") << w.name;
  }
}

TEST(Files, NewFileThatDoesNotFitLeavesTheOldOneAndNoLeftovers) {
  TestFolder folder;
  const std::string path = folder.File("Bladesend1.tmp");
  TestFolder::Write(path, "old job");
  {
    const FileSizeLimit fullDisk(16);
    try {
      WriteNewFile(path, std::string(100, 'x'));
      FAIL();
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.Number(), 57);
      EXPECT_EQ(error.Reason(), "File too large");
    }
  }
  EXPECT_EQ(TestFolder::Read(path), "old job");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}
#endif

}  // namespace
}  // namespace kerfline
