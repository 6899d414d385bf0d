// The temp path and work folder of the load, and the files the unload deletes beside the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/PrivateFolder.h"
#include "shell/Settings.h"
#include "shell/WorkFolder.h"
#include "tests/foundation/FakePlatform.h"
#include "tests/support/TestFolder.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kerfline {
namespace {

using namespace std::string_literals;

// Follows the work folder from the system's temp path to the loaded settings. FindTempPath cleans
// the system's answer, EnsureWorkFolder adds the folder name and creates the folder unless that
// exact name is found, and LoadWorkFolderAndLanguage stores the path before it sets the language.
// The tests on FakePlatform script the system's answers and compare the log of calls in order.
// WorkFolderTest then repeats the steps on the real platform, with the temp variable pointed at a
// folder of its own. The leftover tests cover the files deleted beside the program.
struct TempPathCase {
  const char* what;
  std::string written;  // the bytes the system puts in the buffer
  uint32_t result;      // what the call returns
  std::string expected;
};

TEST(TempPathTest, ReadAsTheLoadReadsIt) {
  // A NUL does not end the path but is dropped: the nine bytes of the third row hold two of them
  // and leave seven characters. The result counts bytes, so the double-byte name adds four to the
  // 9 before it and the 20 after it, 33 in all. A result of 300 is more than the 255 bytes offered
  // and gives an empty path, as do 0 and 1.
  const TempPathCase cases[] = {
      {"plain", "C:\\Temp\\", 8, "C:\\Temp\\"},
      {"double-byte user name", "C:\\Users\\\xd5\xc5\xc8\xfd\\AppData\\Local\\Temp\\", 33,
       "C:\\Users\\\xd5\xc5\xc8\xfd\\AppData\\Local\\Temp\\"},
      {"NULs removed wherever they stand", "C:\\T\0mp\\\0"s, 9, "C:\\Tmp\\"},
      {"count past the path takes buffer NULs", "C:\\Temp\\", 12, "C:\\Temp\\"},
      {"one character is no path", "C", 1, ""},
      {"failure", "", 0, ""},
      {"too long for the buffer: nothing written", "", 300, ""},
  };
  for (const TempPathCase& c : cases) {
    FakePlatform platform;
    platform.tempPath = c.written;
    platform.tempPathResult = c.result;
    EXPECT_EQ(FindTempPath(platform), c.expected) << c.what;
    EXPECT_EQ(platform.tempBufferSize, 255u) << c.what;
  }
}

class WorkFolderRulesTest : public ::testing::Test {
 protected:
  WorkFolderRulesTest() {
    platform_.tempPath = "C:\\Temp\\";
    // The length of the path above, without a terminator.
    platform_.tempPathResult = 8;
  }
  FakePlatform platform_;
  // The temp path ends with a separator, and one more comes before the name.
  const std::string path_ = JoinPath("C:\\Temp\\", "Kerfline-CUT-8.4.2");
};

TEST_F(WorkFolderRulesTest, CreatedWhenNotFound) {
  EXPECT_EQ(EnsureWorkFolder(platform_), path_);
  // The order is part of the rule: the name is looked up first, and only a failed match leads to
  // mkdir.
  EXPECT_EQ(platform_.calls, (std::vector<std::string>{"find " + path_, "mkdir " + path_}));
}

TEST_F(WorkFolderRulesTest, ExactNameFoundIsNotCreated) {
  platform_.names[path_] = "Kerfline-CUT-8.4.2";
  EXPECT_EQ(EnsureWorkFolder(platform_), path_);
  EXPECT_EQ(platform_.calls, (std::vector<std::string>{"find " + path_}));
}

TEST_F(WorkFolderRulesTest, NameInOtherLetterCaseIsCreatedAndTheFailureIgnored) {
  // The name found is compared letter by letter, so this spelling does not count as a match and
  // mkdir is still called. The path returned keeps the program's own spelling.
  platform_.names[path_] = "kerfline-cut-8.4.2";
  EXPECT_EQ(EnsureWorkFolder(platform_), path_);
  EXPECT_EQ(platform_.calls, (std::vector<std::string>{"find " + path_, "mkdir " + path_}));
}

TEST_F(WorkFolderRulesTest, NoTempPathGivesTheRootFolder) {
  // A missing temp path is no error: the folder name is joined to an empty text as to any other
  // path.
  platform_.tempPathResult = 0;
  EXPECT_EQ(EnsureWorkFolder(platform_), JoinPath("", "Kerfline-CUT-8.4.2"));
}

TEST_F(WorkFolderRulesTest, LoadSetsFolderThenLanguage) {
  Program program(platform_, {});
  LoadWorkFolderAndLanguage(program);
  EXPECT_EQ(program.workFolder, path_);
  EXPECT_EQ(program.settings.Path(), JoinPath(path_, "Config.ini"));
  EXPECT_EQ(program.settings.Language(), 2);
  // The language is written into the Config.ini of the work folder, so the settings path has to be
  // set before the language.
  EXPECT_EQ(platform_.calls.back(), "write " + JoinPath(path_, "Config.ini") + " [SYS] LANG=EN");
}

TEST(LeftoverFilesTest, DeletesExactlyThosePresentInOrder) {
  FakePlatform platform;
  const auto file = [&](const char* name) { return JoinPath(platform.programFolder, name); };
  platform.files = {file("dbposxy1.txt"), file("TBHeight.txt"), file("other.txt")};
  DeleteLeftoverFiles(platform);
  // Each file is removed right after its own check, before the next is looked for. The names asked
  // about are fixed, so other.txt is neither checked nor deleted.
  EXPECT_EQ(platform.calls,
            (std::vector<std::string>{
                "exists " + file("dbposxy.txt"), "exists " + file("dbposxy1.txt"),
                "remove " + file("dbposxy1.txt"), "exists " + file("TB25.txt"),
                "exists " + file("TBHeight.txt"), "remove " + file("TBHeight.txt")}));
  EXPECT_EQ(platform.files, std::set<std::string>{file("other.txt")});
}

TEST(LeftoverFilesTest, NoneToDelete) {
  FakePlatform platform;
  DeleteLeftoverFiles(platform);
  // rfind with position 0 can match only at the start of the text, so a single remove call in the
  // log would fail here.
  for (const std::string& call : platform.calls) EXPECT_EQ(call.rfind("exists ", 0), 0u) << call;
  EXPECT_EQ(platform.calls.size(), 4u);
}

// The real platform, with the temp folder pointed at a folder of the test's own.
class WorkFolderTest : public ::testing::Test {
 protected:
  WorkFolderTest() {
    const std::string temp = folder_.Path() + kPathSeparator;
#ifdef _WIN32
    _putenv_s("TMP", temp.c_str());
#else
    setenv("TMPDIR", temp.c_str(), 1);
#endif
  }
  // The environment belongs to the whole process, so without this the tests that run later would
  // still be sent to this test's folder.
  ~WorkFolderTest() override {
#ifdef _WIN32
    // On Windows an empty value removes the variable, so one that was unset before needs no branch
    // of its own.
    _putenv_s("TMP", saved_.c_str());
#else
    // Here an empty value and an unset variable differ, so an empty saved text leads to unsetenv.
    if (saved_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", saved_.c_str(), 1);
    }
#endif
  }
  std::filesystem::path In(const char* name) const {
    return std::filesystem::path(folder_.Path()) / name;
  }

  static std::string Saved() {
#ifdef _WIN32
    const char* value = std::getenv("TMP");
#else
    const char* value = std::getenv("TMPDIR");
#endif
    return value ? value : "";
  }
  // Members are initialised before the constructor's body runs, so this holds the variable's value
  // from before the body changes it.
  std::string saved_ = Saved();
  TestFolder folder_;
  Platform& platform_ = SystemPlatform();
};

TEST_F(WorkFolderTest, TempPathIsTheTempFolderWithSeparator) {
  EXPECT_EQ(FindTempPath(platform_), folder_.Path() + kPathSeparator);
}

TEST_F(WorkFolderTest, CreatesTheFolder) {
  const std::string path = EnsureWorkFolder(platform_);
  EXPECT_EQ(path, folder_.Path() + kPathSeparator + kPathSeparator + "Kerfline-CUT-8.4.2");
  EXPECT_TRUE(std::filesystem::is_directory(In("Kerfline-CUT-8.4.2")));
  // The doubled separator is a path the system takes as it is.
  TestFolder::Write(JoinPath(path, "Config.ini"), "x");
  EXPECT_TRUE(platform_.FileExists(JoinPath(path, "Config.ini")));
  // The second call finds the folder made by the first and returns the same path.
  EXPECT_EQ(EnsureWorkFolder(platform_), path);
}

#ifndef _WIN32
// In a temp folder that every user shares, the work folder must be nobody else's.
TEST_F(WorkFolderTest, CreatedForTheUserAloneAndCheckedWhenFound) {
  const std::string path = EnsureWorkFolder(platform_);
  // The mask keeps the nine permission bits and drops special ones such as the sticky bit; what
  // remains must be read, write and search for the owner alone.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // An empty text means that there is no problem.
  EXPECT_EQ(PrivateFolderProblem(path), "");

  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* problem;
  };
  const Case cases[] = {
      {"group may write",
       [](const fs::path& p) {
         fs::create_directory(p);
         // Set in a second step because the process's umask can take bits away from a folder as it
         // is created.
         fs::permissions(p, fs::perms::owner_all | fs::perms::group_all);
       },
       "can be written by other users"},
      {"others may write",
       [](const fs::path& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms::owner_all | fs::perms::others_write);
       },
       "can be written by other users"},
      {"a link to a folder", [&](const fs::path& p) { fs::create_directory_symlink(path, p); },
       "is a symbolic link, not a folder"},
      {"a plain file", [](const fs::path& p) { TestFolder::Write(p.string(), "x"); },
       "is not a folder"},
      {"missing", [](const fs::path&) {}, "cannot be read: No such file or directory"},
  };
  for (const Case& c : cases) {
    // The description doubles as the file name, so every row gets a path of its own.
    const fs::path planted = In(c.what);
    c.make(planted);
    EXPECT_EQ(PrivateFolderProblem(planted.string()), c.problem) << c.what;
  }
  // Giving a folder to another user normally takes root, so this case runs only then.
  if (::geteuid() == 0) {
    const fs::path foreign = In("foreign");
    // The new folder takes its permissions from the work folder, which leaves the owner as the
    // only thing to object to.
    fs::create_directory(foreign, path);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_EQ(PrivateFolderProblem(foreign.string()), "belongs to another user");
  }
}
#endif

TEST_F(WorkFolderTest, PlainFileOfThatNameCountsAsFound) {
  TestFolder::Write(In("Kerfline-CUT-8.4.2").string(), "not a folder");
  // The lookup goes by name and not by kind, so the plain file stays and no folder is made.
  EnsureWorkFolder(platform_);
  EXPECT_TRUE(std::filesystem::is_regular_file(In("Kerfline-CUT-8.4.2")));
}

TEST_F(WorkFolderTest, FolderInOtherLetterCase) {
  std::filesystem::create_directory(In("kerfline-cut-8.4.2"));
  const std::string path = EnsureWorkFolder(platform_);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order. After sorting, the name with the capital K comes
  // first.
  std::sort(names.begin(), names.end());
#ifdef _WIN32
  // Names ignore letter case: the creation fails and the existing folder is the work folder.
  EXPECT_EQ(names, std::vector<std::string>{"kerfline-cut-8.4.2"});
  TestFolder::Write(JoinPath(path, "Config.ini"), "x");
  EXPECT_TRUE(std::filesystem::exists(In("kerfline-cut-8.4.2") / "Config.ini"));
#else
  // Names keep letter case: the work folder is a second folder of its own.
  EXPECT_EQ(names, (std::vector<std::string>{"Kerfline-CUT-8.4.2", "kerfline-cut-8.4.2"}));
  EXPECT_TRUE(std::filesystem::is_directory(In("Kerfline-CUT-8.4.2")));
#endif
}

TEST_F(WorkFolderTest, FileCallsOfThePlatform) {
  const std::string file = folder_.File("a.txt");
  const std::string dir = folder_.File("Sub");
  EXPECT_FALSE(platform_.FileExists(file));
  // Removing a file that is not there returns false and throws nothing.
  EXPECT_FALSE(platform_.RemoveFile(file));
  TestFolder::Write(file, "x");
  EXPECT_TRUE(platform_.FileExists(file));
  EXPECT_EQ(platform_.FindFirstName(file), "a.txt");
  EXPECT_TRUE(platform_.RemoveFile(file));
  EXPECT_FALSE(TestFolder::Read(file));

  EXPECT_TRUE(platform_.MakeDirectory(dir));
  // An existing folder makes the creation fail; EnsureWorkFolder ignores this result.
  EXPECT_FALSE(platform_.MakeDirectory(dir));
  EXPECT_FALSE(platform_.FileExists(dir)) << "a folder is no file";
  // FindFirstName finds folders too, unlike FileExists, and returns the bare name without its
  // path.
  EXPECT_EQ(platform_.FindFirstName(dir), "Sub");
  EXPECT_EQ(platform_.FindFirstName(folder_.File("none")), std::nullopt);
}

TEST(ProgramFolderTest, HoldsTheRunningProgram) {
#ifdef _WIN32
  const char* program = "foundation_test.exe";
#else
  const char* program = "foundation_test";
#endif
  // The running test is itself the file looked for, so this name must match the name of the built
  // program.
  EXPECT_TRUE(SystemPlatform().FileExists(JoinPath(SystemPlatform().ProgramFolder(), program)));
}

}  // namespace
}  // namespace kerfline
