#pragma once
// Files with DOS error numbers: every failure ends the program through Fail().
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A file of 4-byte little-endian signed records with a current record position.
// Single records are written straight through to the descriptor (nothing is held back in
// user space), so a killed process loses no record that was written.
class RecordIo {
 public:
  RecordIo() = default;
  RecordIo(const RecordIo&) = delete;
  RecordIo& operator=(const RecordIo&) = delete;
  ~RecordIo();

  void Open(const std::string& name);    // existing file, read and write; at record 0
  void Create(const std::string& name);  // created empty (an existing file is truncated)
  void Close();                          // no-op when not open
  bool IsOpen() const { return fd_ >= 0; }

  void Seek(int64_t record);             // position at `record`
  int64_t Position() const { return position_; }
  int64_t Count();                       // records in the file (size / 4)
  int32_t Read();                        // the record at the position; past the end: error 100
  void Write(int32_t value);             // at the position; short write: error 101
  // `count` consecutive records from the position into `out`; past the end: error 100.
  void ReadBlock(int32_t* out, size_t count);
  // `count` consecutive records from `values` at the position.
  void WriteBlock(const int32_t* values, size_t count);

 private:
  int fd_ = -1;
  int64_t position_ = 0;
  std::string name_;
};

// A text output with CR LF line ends, flushed at every line end: a file, or the console
// (the "standard output" of reports).
class TextOutput {
 public:
  TextOutput() = default;
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  ~TextOutput();

  void CreateFile(const std::string& name);  // replaces an existing file
  void AppendFile(const std::string& name);  // existing file, written at its end
  void OpenConsole();                        // writes go to the console text stream
  void Close();
  bool IsOpen() const { return file_ != nullptr || console_; }

  void Write(std::string_view text);
  void WriteInt(int64_t value, int width = 0);
  void WriteReal(double value, int width, int decimals);
  void WriteLineEnd();                       // CR LF (console: its line end), then flush
  void WriteLine(std::string_view text);

 private:
  std::FILE* file_ = nullptr;
  bool console_ = false;
  std::string name_;
};

// A text file read line by line, CR LF or LF; lines are cut to 255 characters.
class TextInput {
 public:
  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;
  ~TextInput();

  void Open(const std::string& name);
  void Close();
  void Rewind();
  bool ReadLine(std::string& line);  // false at end of file

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
};
