// The ways files are written and read: what each leaves behind when it fails or meets a link,
// the toolbar's text kept with the file and the system's reason beside it, and every failed
// write heard by the thread's listener before it is raised.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/support/TestFolder.h"
#ifndef _WIN32
#include "tests/support/FileSizeLimit.h"
#endif

namespace kerfline {
namespace {

// Keeps a copy of each failure, so a test can still look at it after the exception itself has been
// caught.
class Heard final : public WriteFailureListener {
 public:
  void WriteFailed(const RunTimeError& failure) override { failures.push_back(failure); }
  std::vector<RunTimeError> failures;
};

struct FailureCase {
  const char* what;
  // The path is handed in because the test's folder only exists once the test runs.
  std::function<void(const std::string& path)> step;
  int32_t number;
  std::string descriptionBeforePath;
  bool write;  // heard by the listener
};

// The fopen mode in the expected text tells which way of opening failed: "wb" for a new file and
// for the writer, "ab" for appending, "w+b" for overwriting. The last two cases only read, so they
// expect number 53 and no call to the listener. NewFileWriter and FileReader must already fail in
// their constructors, as nothing else is called on them.
const FailureCase kMissingFolderCases[] = {
    {"new file", [](const std::string& path) { WriteNewFile(path, "x"); }, 75,
     "Path/File access error: fopen(wb) ", true},
    {"append", [](const std::string& path) { AppendToFile(path, "x"); }, 75,
     "Path/File access error: fopen(ab) ", true},
    {"overwrite at the start", [](const std::string& path) { OverwriteAtStart(path, "x"); }, 75,
     "Path/File access error: fopen(w+b) ", true},
    {"writer", [](const std::string& path) { NewFileWriter writer(path); }, 75,
     "Path/File access error: fopen(wb) ", true},
    {"whole read", [](const std::string& path) { ReadWholeFile(path); }, 53,
     "File not found: ", false},
    {"reader", [](const std::string& path) { FileReader reader(path); }, 53,
     "File not found: ", false},
};

TEST(FileFailureTest, KeepsTheTextAndAddsTheFileAndTheReason) {
  TestFolder folder;
  // The folder "missing" is never created. Modes that would create a file therefore fail too, and
  // reads and writes share the same cause.
  const std::string path = JoinPath(folder.File("missing"), "f1.plt");
  for (const FailureCase& c : kMissingFolderCases) {
    Heard heard;
    // Each case gets its own listener for one pass of the loop, so the count checked below belongs
    // to that case alone.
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
    // Exactly one report per failed write, and none for a read. It has to be an ASSERT because
    // failures[0] is read next.
    ASSERT_EQ(heard.failures.size(), c.write ? 1u : 0u) << c.what;
    if (c.write) {
      EXPECT_EQ(heard.failures[0].Description(), c.descriptionBeforePath + path) << c.what;
    }
  }
}

TEST(FileFailureTest, ListenersNestAndNobodyHearsInsideNull) {
  TestFolder folder;
  const std::string path = JoinPath(folder.File("missing"), "f1.plt");
  // Swallows the exception, so that a failed write shows only in what the listeners heard.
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
  // Six writes fail and four are heard. Outer hears the first and the one after the inner block
  // ends; inner hears those before and after the null block. The write under null goes to nobody,
  // not to the next listener out, and neither does the last one reach a listener, as none is left.
  EXPECT_EQ(outer.failures.size(), 2u);
  EXPECT_EQ(inner.failures.size(), 2u);
}

struct Writer {
  const char* name;
  std::function<void(const std::string&)> write;
  std::string_view onOldFile;  // what "old-bytes" becomes
};

// Each writes three bytes over the nine of "old-bytes". OverwriteAtStart replaces "old" and keeps
// "-bytes", AppendToFile keeps all nine, and the other two leave just "NEW".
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
    // Only "job" and "old" may be there. A helper file left beside them by a writer would make the
    // count three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2) << w.name;
  }
}

#ifndef _WIN32
TEST(Files, NoWriterFollowsALinkPlantedInTheFilesPlace) {
  for (const Writer& w : kWriters) {
    TestFolder folder;
    TestFolder::Write(folder.File("victim"), "not yours");
    std::filesystem::create_symlink(folder.File("victim"), folder.File("job"));
    // A writer may refuse the link with an error or put a file of its own in its place. Both pass,
    // as long as the link's target keeps its bytes.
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
      EXPECT_EQ(error.Cause(), std::errc::file_too_large);
    }
  }
  EXPECT_EQ(TestFolder::Read(path), "old job");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}
// What the folder holds besides the file itself: the replacement's own file while it is open.
size_t EntriesIn(const TestFolder& folder) {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator(folder.Path()), {}));
}

TEST(Files, AReplacementTakesThePlaceOnlyWhenCommittedAndLeavesNothingElse) {
  TestFolder folder;
  const std::string path = folder.File("sent.plt");
  TestFolder::Write(path, "old job");
  {
    FileReplacement file(path);
    file.Append("PU0,0;");
    file.Append("PD10,0;");
    EXPECT_EQ(TestFolder::Read(path), "old job");
    EXPECT_EQ(file.Size(), 13u);
    file.Commit();
    EXPECT_EQ(TestFolder::Read(path), "PU0,0;PD10,0;");
    EXPECT_THROW(file.Append("PU;"), RunTimeError);
  }
  EXPECT_EQ(EntriesIn(folder), 1u);
  // Given up before the commit: the old bytes stay, nothing of it is left.
  { FileReplacement(path).Append("half a job"); }
  EXPECT_EQ(TestFolder::Read(path), "PU0,0;PD10,0;");
  EXPECT_EQ(EntriesIn(folder), 1u);
  // Nothing appended, committed: an empty file, as a job of no bytes is.
  FileReplacement empty(folder.File("empty.plt"));
  empty.Commit();
  EXPECT_EQ(TestFolder::Read(folder.File("empty.plt")), "");
}

TEST(Files, AReplacementThatDoesNotFitNeverEmptiesTheOldFile) {
  // A send to a file that fails on the way, then commits what it had (as a cancel does), must
  // not swap an empty or a cut file in.
  TestFolder folder;
  const std::string path = folder.File("sent.plt");
  TestFolder::Write(path, "old job");
  FileReplacement file(path);
  {
    const FileSizeLimit fullDisk(16);
    // Buffered: the disk's refusal shows at a later piece or at the commit, never not at all.
    try {
      file.Append("PU0,0;");
      file.Append(std::string(100000, 'x'));
      file.Commit();
      FAIL();
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.Cause(), std::errc::file_too_large);
    }
  }
  EXPECT_THROW(file.Commit(), RunTimeError);
  EXPECT_THROW(file.Append("PU;"), RunTimeError);
  EXPECT_EQ(TestFolder::Read(path), "old job");
  EXPECT_EQ(EntriesIn(folder), 1u);
}
#endif

}  // namespace
}  // namespace kerfline
