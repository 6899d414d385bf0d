// File writes through C stdio, each failure raised as a RunTimeError that names the call and
// the system's reason, and each write failure told to the thread's listener first.
#include "platform/Files.h"

#include <cstdio>
#include <memory>

#include "platform/Errors.h"

namespace kerfline {

namespace {

thread_local WriteFailureListener* writeFailureListener = nullptr;

// The failure of a write, first told to the listener, then raised. Callers take the system's
// reason before they build the failure's text, which may allocate and change errno.
[[noreturn]] void FailWrite(const RunTimeError& failure) {
  ReportWriteFailure(failure);
  throw failure;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle Open(const std::string& path, const char* mode) {
  FileHandle file(std::fopen(path.c_str(), mode));
  if (!file) {
    const std::error_code cause = LastSystemError();
    FailWrite(FileAccessError(std::string("fopen(") + mode + ")", path, cause));
  }
  return file;
}

void WriteAndClose(FileHandle file, const std::string& path, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    FailWrite(WriteFailedError(path, LastSystemError()));
  }
  if (std::fclose(file.release()) != 0) FailWrite(WriteFailedError(path, LastSystemError()));
}

}  // namespace

ListenForWriteFailures::ListenForWriteFailures(WriteFailureListener* listener)
    : previous_(writeFailureListener) {
  writeFailureListener = listener;
}

ListenForWriteFailures::~ListenForWriteFailures() { writeFailureListener = previous_; }

void ReportWriteFailure(const RunTimeError& failure) {
  if (writeFailureListener) writeFailureListener->WriteFailed(failure);
}

void OverwriteAtStart(const std::string& path, std::string_view bytes) {
  // "r+b" keeps the length but needs the file; create it empty first when it is missing.
  std::FILE* existing = std::fopen(path.c_str(), "r+b");
  FileHandle file(existing ? existing : Open(path, "w+b").release());
  WriteAndClose(std::move(file), path, bytes);
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  WriteAndClose(Open(path, "ab"), path, bytes);
}

void WriteNewFile(const std::string& path, std::string_view bytes) {
  WriteAndClose(Open(path, "wb"), path, bytes);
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

FileReader::~FileReader() { std::fclose(file_); }

size_t FileReader::Read(char* buffer, size_t size) {
  const size_t got = std::fread(buffer, 1, size, file_);
  if (got < size && std::ferror(file_)) {
    const std::error_code cause = LastSystemError();
    throw FileAccessError("fread", path_, cause);
  }
  return got;
}

NewFileWriter::NewFileWriter(const std::string& path)
    : file_(Open(path, "wb").release()), path_(path) {}

NewFileWriter::~NewFileWriter() {
  if (file_) std::fclose(file_);
}

void NewFileWriter::Write(std::string_view bytes) {
  if (!file_) FailWrite(WriteFailedError(path_));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    FailWrite(WriteFailedError(path_, LastSystemError()));
  }
}

void NewFileWriter::Flush() {
  if (!file_) FailWrite(WriteFailedError(path_));
  if (std::fflush(file_) != 0) FailWrite(WriteFailedError(path_, LastSystemError()));
}

void NewFileWriter::Close() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) FailWrite(WriteFailedError(path_, LastSystemError()));
}

}  // namespace kerfline
