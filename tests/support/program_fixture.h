#pragma once
// In-process fixture of the commands: a fresh folder as the current directory, the program's
// settings and the record file at their start values, the scripted console, and the files
// made there (bytes, and record files built and read by the tests' own code).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "chain/chain.h"
#include "console/parameters.h"
#include "console/prompts.h"
#include "factor/factorise.h"
#include "platform/backend.h"
#include "platform/runtime_error.h"
#include "records/record_file.h"
#include "tests/support/error_of.h"
#include "tests/support/record_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_console.h"

// A record file's contents: index 0 lastProcessed, 1 upperBound, n the record of n.
using Records = std::vector<int32_t>;

// Records 0..bound: header (lastProcessed, bound), every number `fill`.
inline Records MakeRecords(int32_t bound, int32_t lastProcessed, int32_t fill = -1) {
  Records r(static_cast<size_t>(bound) + 1, fill);
  r[0] = lastProcessed;
  r[1] = bound;
  return r;
}

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    ResetGlobals();
  }
  void TearDown() override {
    recordFile.Close();
    StopConsole();
    std::filesystem::current_path(previous_);
  }

  // The program's state as at start, for a fresh command within one test.
  static void ResetGlobals() {
    recordFile.Close();
    recordFileOpen = false;
    recordFileName.clear();
    upperBound = 0;
    parameters = Parameters{};
    runSettings = DefaultRunSettings();
    writingToFile = false;
  }

  // Starts the scripted console with `keys` typed ahead.
  static void Type(std::string_view keys) { StartScriptedConsole(keys); }

  // Files of the test's folder, as bytes ("" for a file that is not there).
  void Write(const std::string& name, std::string_view bytes) const { folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }
  void WriteBytes(const std::string& name, std::string_view bytes) const { Write(name, bytes); }
  std::string ReadBytes(const std::string& name) const { return Read(name); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  // Record files: the records as given, or a header (lastProcessed, bound) and the records of
  // 2..bound.
  void WriteRecords(const std::string& name, const Records& records) const {
    Write(name, RecordBytes(records));
  }
  Records ReadRecords(const std::string& name) const { return RecordValues(Read(name)); }
  void WriteRecordFile(const std::string& name, const Records& records) const { WriteRecords(name, records); }
  void WriteRecordFile(const std::string& name, int32_t lastProcessed, const Records& body) const {
    Records all{lastProcessed, static_cast<int32_t>(body.size() + 1)};
    all.insert(all.end(), body.begin(), body.end());
    WriteRecords(name, all);
  }
  Records ReadRecordFile(const std::string& name) const { return ReadRecords(name); }

 private:
  TempFolder folder_;
  std::filesystem::path previous_;
};
