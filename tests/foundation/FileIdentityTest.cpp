// Job files read only when they are regular files, and removed only while their name still names the file read.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileIdentity.h"
#include "tests/support/TestFolder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace kerfline {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

constexpr uint64_t kLimit = 1 << 20;

// Every byte value, CR LF and NULs among them, over more than one read's worth.
std::string JobBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST(ReadRegularFileTest, ReadsTheBytesWithTheIdentityOfTheFileNamed) {
  TestFolder folder;
  for (const size_t size : {size_t{0}, size_t{9}, size_t{200'001}}) {
    const std::string path = folder.File("Bladesend1.tmp");
    const std::string bytes = JobBytes(size);
    TestFolder::Write(path, bytes);
    const FileContents contents = ReadRegularFile(path, kLimit);
    EXPECT_EQ(contents.bytes, bytes) << size;
    EXPECT_EQ(contents.identity.size, size);
    EXPECT_EQ(IdentifyFile(path), contents.identity) << size;
  }
}

TEST(ReadRegularFileTest, TakesFilesUpToTheLimitAndRefusesLargerOnes) {
  struct LimitCase {
    size_t size;
    uint64_t limit;
    bool taken;
  };
  const LimitCase cases[] = {
      {0, 0, true}, {10, 10, true}, {11, 10, false}, {1, 0, false}, {200'001, 200'000, false}};
  TestFolder folder;
  const std::string path = folder.File("MS.plt");
  for (const LimitCase& c : cases) {
    TestFolder::Write(path, JobBytes(c.size));
    try {
      EXPECT_EQ(ReadRegularFile(path, c.limit).bytes.size(), c.size);
      EXPECT_TRUE(c.taken) << c.size << " over " << c.limit << " taken";
    } catch (const RunTimeError& failure) {
      EXPECT_FALSE(c.taken) << failure.what();
      EXPECT_EQ(failure.Description(),
                "Path/File access error: " + path + " is " + std::to_string(c.size) +
                    " bytes, larger than the limit of " + std::to_string(c.limit) + " bytes");
      EXPECT_EQ(failure.Path(), path);
    }
  }
}

#ifndef _WIN32
// A file that tells no size: a reader that trusted the size would read nothing, and one that
// checked the limit only against it would take any amount.
TEST(ReadRegularFileTest, ReadsToTheEndNotToTheSizeTold) {
  const std::string path = "/proc/self/status";
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  ASSERT_TRUE(S_ISREG(status.st_mode) && status.st_size == 0);
  EXPECT_EQ(ReadRegularFile(path, kLimit).bytes.substr(0, 5), "Name:");
  try {
    ReadRegularFile(path, 10);
    ADD_FAILURE() << "more than the limit taken";
  } catch (const RunTimeError& failure) {
    EXPECT_TRUE(failure.Description().ends_with(" bytes, larger than the limit of 10 bytes"))
        << failure.Description();
  }
}
#endif

TEST(ReadRegularFileTest, AMissingFileIsNotFound) {
  TestFolder folder;
  const std::string path = folder.File("f1.plt");
  try {
    ReadRegularFile(path, kLimit);
    ADD_FAILURE() << "read a missing file";
  } catch (const RunTimeError& failure) {
    EXPECT_EQ(failure.Number(), 53);
    EXPECT_EQ(failure.Description(), "File not found: " + path);
    EXPECT_TRUE(failure.Cause()) << "no reason kept";
  }
}

// What is not a regular file, made in the test's folder or found on the system.
struct NotAFileCase {
  const char* what;
  std::function<std::string(const TestFolder& folder)> make;  // the path to read
  std::string kind;
};

std::vector<NotAFileCase> NotAFileCases() {
  std::vector<NotAFileCase> cases = {
      {"folder",
       [](const TestFolder& folder) {
         fs::create_directory(folder.File("f1.plt"));
         return folder.File("f1.plt");
       },
       "a folder"},
#ifdef _WIN32
      {"NUL", [](const TestFolder&) { return "NUL"s; }, "a device"},
      {"the NUL device by its full name", [](const TestFolder&) { return "\\\\.\\NUL"s; },
       "a device"},
#else
      {"/dev/zero", [](const TestFolder&) { return "/dev/zero"s; }, "a character device"},
      {"FIFO nobody writes to",
       [](const TestFolder& folder) {
         const std::string path = folder.File("MS.plt");
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       "a FIFO"},
      {"socket",
       [](const TestFolder& folder) {
         const std::string path = folder.File("Bladesend1.tmp");
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         EXPECT_LT(path.size(), sizeof address.sun_path);
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
         EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(listener);  // the socket file stays
         return path;
       },
       "a socket"},
#endif
  };
  return cases;
}

// Opens what blocks the reader, if anything does, so that a wait fails the test instead of
// hanging it.
void ReleaseAWaitingReader(const std::string& path) {
#ifdef _WIN32
  (void)path;
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
#endif
}

TEST(ReadRegularFileTest, RefusesWhatIsNotARegularFileAtOnceAndSaysWhatItIs) {
  for (const NotAFileCase& c : NotAFileCases()) {
    TestFolder folder;
    const std::string path = c.make(folder);
    auto reading = std::async(std::launch::async, [&] { return ReadRegularFile(path, kLimit); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.what << ": the read waits";
      ReleaseAWaitingReader(path);
    }
    try {
      reading.get();
      ADD_FAILURE() << c.what << ": read as a file";
    } catch (const RunTimeError& failure) {
      EXPECT_EQ(failure.Number(), 75) << c.what;
      EXPECT_EQ(failure.Description(),
                "Path/File access error: " + path + " is " + c.kind + ", not a regular file")
          << c.what;
      EXPECT_EQ(failure.Path(), path) << c.what;
    }
  }
}

// What may happen to a job file after it was read.
struct ChangeCase {
  const char* what;
  std::function<void(const std::string& path, const TestFolder& folder)> change;
  std::optional<std::string> bytesAfter;  // what path holds once the change is made
};

const std::string kReadBytes = "IN;PU0,0;PD100,0;"s;
const std::string kNewBytes = "IN;PU0,0;PD100,0;PD100,100;\r\n"s;

std::vector<ChangeCase> ChangeCases() {
  return {
      {"replaced by a rename",
       [](const std::string& path, const TestFolder& folder) {
         TestFolder::Write(folder.File("new"), kNewBytes);
         fs::rename(folder.File("new"), path);
       },
       kNewBytes},
      {"replaced by a rename with the same bytes",
       [](const std::string& path, const TestFolder& folder) {
         TestFolder::Write(folder.File("new"), kReadBytes);
         fs::rename(folder.File("new"), path);
       },
       kReadBytes},
      {"rewritten in place",
       [](const std::string& path, const TestFolder&) { TestFolder::Write(path, kNewBytes); },
       kNewBytes},
      // The same size within one tick of the file system's clock would go unseen; a later time
      // is seen.
      {"rewritten in place with as many bytes, later",
       [](const std::string& path, const TestFolder&) {
         const auto time = fs::last_write_time(path);
         TestFolder::Write(path, "IN;PU9,9;PD999,9;");
         fs::last_write_time(path, time + std::chrono::seconds(2));
       },
       "IN;PU9,9;PD999,9;"s},
  };
}

TEST(FileIdentityTest, TellsAFileFromTheOneThatTookItsName) {
  for (const ChangeCase& c : ChangeCases()) {
    TestFolder folder;
    const std::string path = folder.File("f1.plt");
    TestFolder::Write(path, kReadBytes);
    const FileIdentity read = ReadRegularFile(path, kLimit).identity;
    ASSERT_EQ(IdentifyFile(path), read) << c.what << ": unchanged";
    c.change(path, folder);
    const FileContents now = ReadRegularFile(path, kLimit);
    EXPECT_EQ(now.bytes, c.bytesAfter) << c.what;
    EXPECT_NE(now.identity, read) << c.what;
    EXPECT_EQ(IdentifyFile(path), now.identity) << c.what;
  }
  TestFolder folder;
  EXPECT_EQ(IdentifyFile(folder.File("missing")), std::nullopt);
}

TEST(RemoveIfSameTest, RemovesTheFileReadAndNothingElse) {
  std::vector<ChangeCase> cases = {
      {"left as read", [](const std::string&, const TestFolder&) {}, std::nullopt},
  };
  for (ChangeCase& c : ChangeCases()) cases.push_back(std::move(c));
  for (const ChangeCase& c : cases) {
    TestFolder folder;
    const std::string path = folder.File("f1.plt");
    TestFolder::Write(path, kReadBytes);
    const FileIdentity read = ReadRegularFile(path, kLimit).identity;
    c.change(path, folder);
    std::error_code error = std::make_error_code(std::errc::io_error);
    const RemoveOutcome outcome = RemoveIfSame(path, read, error);
    EXPECT_EQ(outcome, c.bytesAfter ? RemoveOutcome::kReplaced : RemoveOutcome::kRemoved) << c.what;
    EXPECT_FALSE(error) << c.what << ": " << error.message();
    EXPECT_EQ(TestFolder::Read(path), c.bytesAfter) << c.what;
  }
}

TEST(RemoveIfSameTest, KeepsWhatStandsInThePlaceAndTellsWhenNothingDoes) {
  TestFolder folder;
  const std::string path = folder.File("MS.plt");
  TestFolder::Write(path, kReadBytes);
  const FileIdentity read = ReadRegularFile(path, kLimit).identity;
  std::error_code error;

  ASSERT_TRUE(fs::remove(path));
  EXPECT_EQ(RemoveIfSame(path, read, error), RemoveOutcome::kGone);
  EXPECT_FALSE(error);

  fs::create_directory(path);
  EXPECT_EQ(RemoveIfSame(path, read, error), RemoveOutcome::kReplaced);
  EXPECT_TRUE(fs::is_directory(path));
}

#ifdef _WIN32
TEST(RemoveIfSameTest, KeepsAFileBeingWritten) {
  TestFolder folder;
  const std::string path = folder.File("Bladesend1.tmp");
  TestFolder::Write(path, kReadBytes);
  const FileIdentity read = ReadRegularFile(path, kLimit).identity;
  std::error_code error;
  {
    // The toolbar writes job files in place through the C runtime, which shares no deletion.
    std::ofstream writing(path, std::ios::binary | std::ios::app);
    ASSERT_TRUE(writing.is_open());
    EXPECT_EQ(RemoveIfSame(path, read, error), RemoveOutcome::kFailed);
    EXPECT_TRUE(error);
  }
  EXPECT_EQ(TestFolder::Read(path), kReadBytes);
  EXPECT_EQ(RemoveIfSame(path, read, error), RemoveOutcome::kRemoved);
}
#else
// On POSIX only: Wine, where the Windows side is tested, opens a Unix link as its target.
// A link planted in the place: to the very file read, now under another name, so that a
// removal that followed it would find the identity it was given.
TEST(RemoveIfSameTest, NeverRemovesNorFollowsALinkInThePlace) {
  TestFolder folder;
  const std::string path = folder.File("f1.plt");
  const std::string moved = folder.File("kept.plt");
  TestFolder::Write(path, kReadBytes);
  const FileIdentity read = ReadRegularFile(path, kLimit).identity;
  fs::rename(path, moved);
  fs::create_symlink(moved, path);
  ASSERT_EQ(ReadRegularFile(path, kLimit).identity, read) << "the link reaches the file read";

  EXPECT_NE(IdentifyFile(path), read);
  std::error_code error;
  EXPECT_EQ(RemoveIfSame(path, read, error), RemoveOutcome::kReplaced);
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(TestFolder::Read(moved), kReadBytes);
}
#endif

}  // namespace
}  // namespace kerfline
