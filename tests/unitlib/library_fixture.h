#pragma once
// A started display-unit library whose work folder is a fresh temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "unitlib/cube_library.h"
#include "unitlib/cube_sdk_funcs.h"

// What the library's calls return on success.
inline constexpr RESULT_PAIR kOk{0, 0x30001};

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      // Plans live as long as the process; each test starts without any.
      std::lock_guard lock(Library().Walls().Lock());
      Library().Walls().Clear();
      Library().Schedules().Clear();
    }
    Start();
  }
  void TearDown() override {
    funcs.CubeSdkUninit();
    Library().SetWallEngine(nullptr);
  }

  void Start(const std::vector<std::string>& addresses = {}) { funcs.CubeSdkInit(addresses); }
  static CCubeLibrary& Library() { return CCubeLibrary::Instance(); }
  std::filesystem::path ConfigFolder() const { return work.Path() / kCubeConfigFolderName; }
  std::filesystem::path MakeConfigFolder() const {
    std::filesystem::create_directories(ConfigFolder());
    return ConfigFolder();
  }
  void AddWall(const std::string& name, std::vector<CUBE_ENTRY> entries = {}) {
    ASSERT_EQ(funcs.AddCubeWall(name, 2, 3, entries, {0, 0}), (RESULT_PAIR{0, 0x30001}));
  }

  test_support::TempFolder work;
  test_support::ScopedEnv workDir{"ZEMB_WORK_DIR", work.Path().string()};
  CUBE_SDK_FUNCS funcs = CubeSdkEntryPoints();
};
