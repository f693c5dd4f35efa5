#pragma once
// A fresh folder per test that holds the option file; removed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/option_file.h"

class OptionFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemb-options-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    previous_ = GetOptionFilePath();
    SetOptionFilePath(File());
  }
  void TearDown() override {
    SetOptionFilePath(previous_);
    std::error_code ec;
    std::filesystem::permissions(File(), std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(folder_, ec);
  }

  std::filesystem::path File() const { return folder_ / kServerConfigFileName; }
  const std::filesystem::path& Folder() const { return folder_; }
  void WriteFile(const std::string& content) const {
    std::ofstream(File(), std::ios::binary) << content;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string ReadFile() const { return ReadFile(File()); }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
};
