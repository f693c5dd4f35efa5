#pragma once
// Helpers shared by the test programs.
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_notice.h"
#include "platform/problem_report.h"

namespace test_support {

// A fresh folder, removed with everything in it when the object dies.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zemb-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable and restores its old state when it dies.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    Apply(value);
  }
  ~ScopedEnv() { Apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// How often part stands in text (overlapping places counted).
inline std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Bytes as hexadecimal pairs between spaces: "D6 11 44 20 03 D6".
inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char digits[4];
  for (const std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += (text.empty() ? "" : " ") + std::string(digits);
  }
  return text;
}

// piece, count times over.
inline std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// Collects the problems reported while it lives (those reported before it are dropped).
class ProblemCapture {
 public:
  ProblemCapture() {
    platform::SetProblemListener([this](const platform::WORDS& problem) {
      if (!listening_) return;
      std::lock_guard lock(mutex_);
      problems_.push_back(problem);
    });
    listening_ = true;
  }
  ~ProblemCapture() { platform::SetProblemListener({}); }
  ProblemCapture(const ProblemCapture&) = delete;
  ProblemCapture& operator=(const ProblemCapture&) = delete;
  // In English, as standard error tells them.
  std::vector<std::string> Problems() {
    std::vector<std::string> english;
    for (const platform::WORDS& problem : Told()) english.push_back(problem.en);
    return english;
  }
  // In both languages of the interface.
  std::vector<platform::WORDS> Told() {
    std::lock_guard lock(mutex_);
    return problems_;
  }

 private:
  std::mutex mutex_;
  std::vector<platform::WORDS> problems_;
  std::atomic<bool> listening_{false};
};

// Collects the device notices handed on while it lives (with those still current when it begins).
class DeviceNoticeCapture {
 public:
  DeviceNoticeCapture() {
    platform::SetDeviceNoticeListener([this](const platform::DEVICE_NOTICE& notice) {
      std::lock_guard lock(mutex_);
      notices_.push_back(notice);
    });
  }
  ~DeviceNoticeCapture() { platform::SetDeviceNoticeListener({}); }
  DeviceNoticeCapture(const DeviceNoticeCapture&) = delete;
  DeviceNoticeCapture& operator=(const DeviceNoticeCapture&) = delete;
  std::vector<platform::DEVICE_NOTICE> Notices() {
    std::lock_guard lock(mutex_);
    return notices_;
  }
  // The notices collected since the last call, which are then no longer held.
  std::vector<platform::DEVICE_NOTICE> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<platform::DEVICE_NOTICE> notices_;
};

// Withdraws every fault the device notices hold, so that a test starts with none that an earlier test left
// (the notices are the process's). Not while a listener is installed: it would be removed.
inline void ClearDeviceNotices() {
  std::vector<platform::DEVICE_NOTICE> held;
  platform::SetDeviceNoticeListener([&held](const platform::DEVICE_NOTICE& notice) { held.push_back(notice); });
  platform::SetDeviceNoticeListener({});
  for (const platform::DEVICE_NOTICE& notice : held) {
    platform::ReportDeviceNotice(notice.kind, notice.oid, notice.port, platform::DeviceFault::kNoLongerDriven, "");
  }
}

}  // namespace test_support

namespace platform {
// A notice as a failed expectation shows it: its fields, not its bytes.
inline void PrintTo(const DEVICE_NOTICE& notice, std::ostream* out) {
  *out << "{kind " << static_cast<int>(notice.kind) << ", \"" << notice.oid << "\", \"" << notice.port << "\", fault "
       << static_cast<int>(notice.fault) << ", \"" << notice.detail << "\", missed " << notice.missedCommands << ", \""
       << notice.detailZh << "\"}";
}
// Words as a failed expectation shows them: each language's text.
inline void PrintTo(const WORDS& words, std::ostream* out) { *out << "{\"" << words.en << "\", \"" << words.zh << "\"}"; }
}  // namespace platform
