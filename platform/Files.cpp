// File reads and writes through C stdio, each failure raised as a RunTimeError that names the
// call, the file and the system's reason, and each write failure told to the thread's listener
// first.
#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/Errors.h"
#include "platform/FileOpen.h"

namespace kerfline {

namespace {

// Each thread has its own listener, so a failure on one thread is never told to another's. The
// pointer owns nothing: the listener must outlive the ListenForWriteFailures that set it.
thread_local WriteFailureListener* writeFailureListener = nullptr;

// The failure of a write, first told to the listener, then raised. Callers take the system's
// reason before they build the failure's text, which may allocate and change errno.
[[noreturn]] void FailWrite(const RunTimeError& failure) {
  // The listener runs before the throw, so an exception leaving WriteFailed would reach the caller
  // in place of failure.
  ReportWriteFailure(failure);
  throw failure;
}

// Drops the result of fclose, so a handle left to this deleter hides a failed last flush;
// WriteAndClose closes by hand for that reason.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle Open(const std::string& path, WriteMode mode, const char* call) {
  FileHandle file(OpenForWriting(path, mode));
  if (!file) {
    const std::error_code cause = LastSystemError();
    FailWrite(FileAccessError(call, path, cause));
  }
  return file;
}

void Write(std::FILE* file, const std::string& path, std::string_view bytes) {
  // stdio may only buffer the bytes here, so a full disk can first show at a later flush or close.
  // Empty bytes pass, as 0 equals 0.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    FailWrite(WriteFailedError(path, LastSystemError()));
  }
}

void WriteAndClose(FileHandle file, const std::string& path, std::string_view bytes) {
  Write(file.get(), path, bytes);
  // release comes first so that the handle no longer owns the file when FailWrite throws;
  // otherwise it would be closed twice.
  if (std::fclose(file.release()) != 0) FailWrite(WriteFailedError(path, LastSystemError()));
}

// A name beside path that no other writer of this process or another one picks.
std::string SiblingName(const std::string& path, unsigned attempt) {
  // Shared by all threads and raised on each call, so a retry gets a new number: from a fresh
  // counter, attempt 0 ends in 0 + 0 = 0 and attempt 1 in 1 + 1 = 2. Begin opens with kExclusive,
  // so a name already taken gives EEXIST and another try.
  static std::atomic<unsigned> counter{0};
  const auto self = reinterpret_cast<std::uintptr_t>(&counter) >> 4;
  return path + ".new-" + std::to_string(self % 1000003) + "-" +
         std::to_string(counter.fetch_add(1) + attempt);
}

}  // namespace

// Saves the current listener before replacing it, so these objects nest; they must end in reverse
// order, on the thread that made them.
ListenForWriteFailures::ListenForWriteFailures(WriteFailureListener* listener)
    : previous_(writeFailureListener) {
  writeFailureListener = listener;
}

ListenForWriteFailures::~ListenForWriteFailures() { writeFailureListener = previous_; }

void ReportWriteFailure(const RunTimeError& failure) {
  if (writeFailureListener) writeFailureListener->WriteFailed(failure);
}

// Bytes past the new ones stay: "XY" over "abcdef" leaves "XYcdef".
void OverwriteAtStart(const std::string& path, std::string_view bytes) {
  // Updating keeps the length but needs the file; create it empty first when it is missing.
  FileHandle file(OpenForWriting(path, WriteMode::kUpdate));
  // Only a missing file is created. When this second open fails too, errno holds its reason, which
  // is the one reported.
  if (!file && errno == ENOENT) file.reset(OpenForWriting(path, WriteMode::kExclusive));
  if (!file) {
    const std::error_code cause = LastSystemError();
    FailWrite(FileAccessError("fopen(w+b)", path, cause));
  }
  WriteAndClose(std::move(file), path, bytes);
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  WriteAndClose(Open(path, WriteMode::kAppend, "fopen(ab)"), path, bytes);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  if (!kReplaceByRename) {
    WriteAndClose(Open(path, WriteMode::kTruncate, "fopen(wb)"), path, bytes);
    return;
  }
  FileReplacement file(path);
  file.Append(bytes);
  file.Commit();
}

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Begin() {
  // A name of our own beside the old file, swapped in only once every byte is on disk.
  for (unsigned attempt = 0; !file_ && attempt < 100; ++attempt) {
    temporary_ = SiblingName(path_, attempt);
    file_ = OpenForWriting(temporary_, WriteMode::kExclusive);
    // Only a taken name is worth another try; any other error would meet the next name as well.
    if (!file_ && errno != EEXIST) break;
  }
  if (!file_) {
    const std::error_code cause = LastSystemError();
    // No file of ours has this name, and after EEXIST it is somebody else's, so Discard must not
    // find it and remove it.
    temporary_.clear();
    FailWrite(FileAccessError("fopen(wb)", path_, cause));
  }
}

// Serves the destructor and the failure paths alike. It resets both members, so a second call does
// nothing.
void FileReplacement::Discard() noexcept {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

void FileReplacement::Append(std::string_view bytes) {
  if (committed_ || failed_) FailWrite(WriteFailedError(path_));
  if (!kReplaceByRename) {
    held_.append(bytes);
  } else {
    try {
      if (!file_) Begin();
      Write(file_, path_, bytes);
    } catch (...) {
      failed_ = true;
      Discard();
      throw;
    }
  }
  // Reached only when the piece was taken, so Size never counts a failed one.
  size_ += bytes.size();
}

void FileReplacement::Commit() {
  if (committed_) return;
  if (failed_) FailWrite(WriteFailedError(path_));
  // Set in advance, so that an exception from any step below leaves the replacement refusing
  // further use.
  failed_ = true;  // until it has all gone through
  if (!kReplaceByRename) {
    WriteAndClose(Open(path_, WriteMode::kTruncate, "fopen(wb)"), path_, held_);
    failed_ = false;
    committed_ = true;
    return;
  }
  try {
    // With no piece appended there is no file yet; making one here lets an empty replacement still
    // take the place of path.
    if (!file_) Begin();
    if (!SyncToDisk(file_)) FailWrite(WriteFailedError(path_, LastSystemError()));
    std::FILE* file = file_;
    // Cleared before fclose, which ends the stream even when it fails, so that Discard does not
    // close it again.
    file_ = nullptr;
    if (std::fclose(file) != 0) FailWrite(WriteFailedError(path_, LastSystemError()));
    if (!MoveOver(temporary_, path_)) {
      const std::error_code cause = LastSystemError();
      FailWrite(FileAccessError("rename", path_, cause));
    }
  } catch (...) {
    Discard();
    throw;
  }
  // The name has been moved away, so the destructor has nothing left to remove.
  temporary_.clear();
  failed_ = false;
  committed_ = true;
}

std::string ReadWholeFile(const std::string& path) {
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    const std::error_code cause = LastSystemError();
    throw FileNotFoundError(path, cause);
  }
  std::string content;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content.append(chunk, got);
  // fread returns 0 at the end and on an error alike; only ferror tells a whole file from one cut
  // short.
  if (std::ferror(file.get())) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("fread", path, cause);
  }
  return content;
}

FileReader::FileReader(const std::string& path)
    : file_(std::fopen(path.c_str(), "rb")), path_(path) {
  if (!file_) {
    const std::error_code cause = LastSystemError();
    throw FileNotFoundError(path, cause);
  }
}

// The constructor throws when the open fails, so file_ is never null here.
FileReader::~FileReader() { std::fclose(file_); }

size_t FileReader::Read(char* buffer, size_t size) {
  const size_t got = std::fread(buffer, 1, size, file_);
  // A short count is normal at the end of the file, so it counts as a failure only with the error
  // flag set.
  if (got < size && std::ferror(file_)) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("fread", path_, cause);
  }
  return got;
}

namespace {

// Takes 64-bit offsets on both systems; the long of plain fseek has 32 bits on Windows and stops
// short of 2 GB.
int SeekTo(std::FILE* file, int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(file, offset, whence);
#else
  return fseeko(file, static_cast<off_t>(offset), whence);
#endif
}

int64_t Tell(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return static_cast<int64_t>(ftello(file));
#endif
}

}  // namespace

int64_t FileReader::Size() {
  const int64_t at = Tell(file_);
  if (at < 0 || SeekTo(file_, 0, SEEK_END) != 0) return -1;
  const int64_t size = Tell(file_);
  // Goes back to where reading stood. A failure here throws instead of giving -1, since the next
  // Read would go on from the wrong place.
  if (SeekTo(file_, at, SEEK_SET) != 0) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("fseek", path_, cause);
  }
  return size;
}

void FileReader::Seek(int64_t offset) {
  if (SeekTo(file_, offset, SEEK_SET) != 0) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("fseek", path_, cause);
  }
}

NewFileWriter::NewFileWriter(const std::string& path)
    : file_(Open(path, WriteMode::kTruncate, "fopen(wb)").release()), path_(path) {}

NewFileWriter::~NewFileWriter() {
  if (file_) std::fclose(file_);
}

void NewFileWriter::Write(std::string_view bytes) {
  if (!file_) FailWrite(WriteFailedError(path_));
  // Qualified because the member Write hides the free function of that name.
  kerfline::Write(file_, path_, bytes);
}

void NewFileWriter::Flush() {
  if (!file_) FailWrite(WriteFailedError(path_));
  if (std::fflush(file_) != 0) FailWrite(WriteFailedError(path_, LastSystemError()));
}

// A second call does nothing, even after a failed first one, as file_ is cleared before fclose.
void NewFileWriter::Close() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) FailWrite(WriteFailedError(path_, LastSystemError()));
}

}  // namespace kerfline
