// File writes through C stdio, each failure raised as a RunTimeError that names the call.
#include "platform/Files.h"

#include <cstdio>
#include <memory>

#include "platform/Errors.h"

namespace kerfline {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle Open(const std::string& path, const char* mode) {
  FileHandle file(std::fopen(path.c_str(), mode));
  if (!file) throw FileAccessError(std::string("fopen(") + mode + ")", path);
  return file;
}

void WriteAndClose(FileHandle file, const std::string& path, std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    throw WriteFailedError(path);
  }
  if (std::fclose(file.release()) != 0) throw WriteFailedError(path);
}

}  // namespace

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
  if (!file) throw FileNotFoundError(path);
  std::string content;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) content.append(chunk, got);
  if (std::ferror(file.get())) throw FileAccessError("fread", path);
  return content;
}

FileReader::FileReader(const std::string& path)
    : file_(std::fopen(path.c_str(), "rb")), path_(path) {
  if (!file_) throw FileNotFoundError(path);
}

FileReader::~FileReader() { std::fclose(file_); }

size_t FileReader::Read(char* buffer, size_t size) {
  const size_t got = std::fread(buffer, 1, size, file_);
  if (got < size && std::ferror(file_)) throw FileAccessError("fread", path_);
  return got;
}

NewFileWriter::NewFileWriter(const std::string& path)
    : file_(Open(path, "wb").release()), path_(path) {}

NewFileWriter::~NewFileWriter() {
  if (file_) std::fclose(file_);
}

void NewFileWriter::Write(std::string_view bytes) {
  if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    throw WriteFailedError(path_);
  }
}

void NewFileWriter::Flush() {
  if (!file_ || std::fflush(file_) != 0) throw WriteFailedError(path_);
}

void NewFileWriter::Close() {
  if (!file_) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) throw WriteFailedError(path_);
}

}  // namespace kerfline
