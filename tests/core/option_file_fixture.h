/*
 * Points the process-wide option file path at a file in a temporary folder before a test and puts
 * the earlier path back afterwards. Code under test therefore needs no path argument. The file
 * itself does not exist until a test writes it.
 */
#pragma once
// A fresh folder per test that holds the option file; removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/option_file.h"
#include "test_support.h"

class OptionFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetOptionFilePath();
    SetOptionFilePath(File());
  }
  void TearDown() override {
    SetOptionFilePath(previous_);
    std::error_code ec;
    std::filesystem::permissions(File(), std::filesystem::perms::owner_all, ec);
  }

  std::filesystem::path File() const { return folder_ / kServerConfigFileName; }
  const std::filesystem::path& Folder() const { return folder_; }
  void WriteFile(const std::string& content) const {
    std::ofstream(File(), std::ios::binary) << content;
  }
  static std::string ReadFile(const std::filesystem::path& path) { return test_support::ReadBytes(path); }
  std::string ReadFile() const { return ReadFile(File()); }

 private:
  test_support::TempFolder temp_;
  // Must stay below temp_: members are initialized in declaration order, and this one reads temp_.
  const std::filesystem::path folder_ = temp_.Path();
  std::filesystem::path previous_;
};
