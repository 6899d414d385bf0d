// File reads and writes: whole files in the three ways the program writes, and streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kerfline {

class RunTimeError;

// Hears of every write that could not be done in full: a file that could not be created or
// opened for writing, a write, flush, close or replacement that failed. It hears of the failure
// just before it is raised, so that a command line learns of the failures that the toolbar's
// preparation steps skip in silence or the splitter's writers report in their own words.
class WriteFailureListener {
 public:
  virtual void WriteFailed(const RunTimeError& failure) = 0;

 protected:
  ~WriteFailureListener() = default;
};

// While it lives, listener (or nobody, for nullptr) hears of this thread's write failures; the
// one it took over from hears of them again afterwards.
class ListenForWriteFailures {
 public:
  explicit ListenForWriteFailures(WriteFailureListener* listener);
  ~ListenForWriteFailures();
  ListenForWriteFailures(const ListenForWriteFailures&) = delete;
  ListenForWriteFailures& operator=(const ListenForWriteFailures&) = delete;

 private:
  WriteFailureListener* previous_;
};

// Tells this thread's listener, if any, of a write failure found outside these functions.
void ReportWriteFailure(const RunTimeError& failure);

// Opens path for writing without truncating it (creating it empty when missing), writes bytes
// at its first byte and closes it: everything after them keeps its bytes.
void OverwriteAtStart(const std::string& path, std::string_view bytes);
// Opens path for appending (creating it when missing), writes bytes and closes it.
void AppendToFile(const std::string& path, std::string_view bytes);
// Creates path afresh, replacing any file of that name, writes bytes and closes it.
void WriteNewFile(const std::string& path, std::string_view bytes);

// A file made afresh in pieces that takes the place of path only once Commit is reached, so
// that what was there keeps its bytes through any failure on the way. The pieces go to a file
// of its own beside path as they come (made at the first piece, removed when Commit is never
// reached), so that a large file is never held in memory; where files are replaced in place
// (kReplaceByRename false) they are held until Commit instead, so that a failure on the way
// never empties the old file. Every failure is a RunTimeError naming path, told to the
// listener first.
class FileReplacement {
 public:
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  void Append(std::string_view bytes);
  // The bytes on disk, in path's place; afterwards, or after any failure, the replacement
  // takes no more and Commit fails.
  void Commit();
  uint64_t Size() const { return size_; }

 private:
  void Begin();
  void Discard() noexcept;

  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  std::string held_;
  uint64_t size_ = 0;
  bool committed_ = false;
  bool failed_ = false;  // a piece or the commit failed: nothing more is taken, nothing swapped in
};
// The whole content of a file; throws FileNotFoundError when it cannot be opened.
std::string ReadWholeFile(const std::string& path);

// A file read front to back in pieces, for files too large to hold twice in memory.
class FileReader {
 public:
  // Throws FileNotFoundError when the file cannot be opened.
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  // Fills buffer with up to size bytes and returns how many; 0 at the end of the file.
  // Throws FileAccessError when a read fails.
  size_t Read(char* buffer, size_t size);
  // The file's length in bytes, or -1 when it has none to tell (a pipe, a terminal).
  int64_t Size();
  // Reads on from byte offset. Throws FileAccessError when the file cannot be positioned.
  void Seek(int64_t offset);
  const std::string& Path() const { return path_; }

 private:
  std::FILE* file_;
  std::string path_;
};

// A file created afresh (replacing any file of that name) and written front to back.
class NewFileWriter {
 public:
  // Throws FileAccessError when the file cannot be created.
  explicit NewFileWriter(const std::string& path);
  // Closes a file not closed yet without reporting a failure.
  ~NewFileWriter();
  NewFileWriter(const NewFileWriter&) = delete;
  NewFileWriter& operator=(const NewFileWriter&) = delete;
  // All three throw WriteFailedError; after Close the writer takes no more bytes.
  void Write(std::string_view bytes);
  // Hands what is buffered to the system, so that a failed write shows now, not at Close.
  void Flush();
  void Close();

 private:
  std::FILE* file_;
  std::string path_;
};

}  // namespace kerfline
