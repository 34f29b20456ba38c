#pragma once
// In-process fixture for the record file and chain tests: a fresh folder as the current
// directory, the program-wide settings and the record file back at their start values, and
// small file helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chain/chain.h"
#include "factor/factorise.h"
#include "platform/backend.h"
#include "platform/runtime_error.h"
#include "records/record_file.h"
#include "console/parameters.h"
#include "console/prompts.h"
#include "tests/support/error_of.h"
#include "tests/support/run_program.h"

class RecordFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    recordFile.Close();
    recordFileOpen = false;
    recordFileName.clear();
    upperBound = 0;
    parameters = Parameters{};
    // One worker: the run as the menu's questions describe it; the workers have suites of their own.
    runSettings = DefaultRunSettings();
    runSettings.threads = 1;
    writingToFile = false;
  }
  void TearDown() override {
    recordFile.Close();
    StopConsole();
    std::filesystem::current_path(previous_);
  }

  // Starts the scripted console with `keys` typed ahead.
  static void Type(std::string_view keys) { StartScriptedConsole(keys); }

  static void WriteRecords(const std::string& name, const std::vector<int32_t>& records) {
    std::string bytes(records.size() * 4, '\0');
    for (size_t i = 0; i < records.size(); ++i) {
      const uint32_t v = static_cast<uint32_t>(records[i]);
      for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    }
    WriteBytes(name, bytes);
  }
  static std::vector<int32_t> ReadRecords(const std::string& name) {
    const std::string bytes = ReadBytes(name);
    std::vector<int32_t> records(bytes.size() / 4);
    for (size_t i = 0; i < records.size(); ++i) {
      uint32_t v = 0;
      for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * i + b])) << (8 * b);
      records[i] = static_cast<int32_t>(v);
    }
    return records;
  }
  // A record file with header (lastProcessed, bound) and `records` for 2..bound.
  static void WriteRecordFile(const std::string& name, int32_t lastProcessed,
                              const std::vector<int32_t>& body) {
    std::vector<int32_t> all{lastProcessed, static_cast<int32_t>(body.size() + 1)};
    all.insert(all.end(), body.begin(), body.end());
    WriteRecords(name, all);
  }
  static std::string ReadBytes(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return {};
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
    return bytes;
  }
  static void WriteBytes(const std::string& name, std::string_view bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }


 private:
  TempFolder folder_;
  std::filesystem::path previous_;
};
