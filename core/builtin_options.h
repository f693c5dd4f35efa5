#pragma once
// The options with behaviour of their own.
#include <atomic>
#include <functional>
#include <string>

#include "core/combox_option.h"

// "AP-Share-Protocol": "AP" or "QAMO".
class CAPShareProtocol : public CComboxOption {
 public:
  static constexpr const char* kKey = "AP-Share-Protocol";
  CAPShareProtocol();
  RESULT_PAIR CheckValue(std::string_view text) override;
  bool IsQamo() const { return qamo_; }  // the value is "QAMO" in any case

 private:
  std::atomic<bool> qamo_{false};
};

// "SP-As-EP": whether the route search treats a signal processor as an end point. The flag is process-wide
// so that the route search can read it without holding the option.
class CZavSPAsEp : public CBoolOption {
 public:
  static constexpr const char* kKey = "SP-As-EP";
  CZavSPAsEp();

 protected:
  void OnBoolChanged(bool flag) override;
};
bool IsSPAsEPEnabled();

// "DEBUG": "DEBUG_NONE" or "DEBUG_CONSOLE". Whatever the value, every check hands it to the installer,
// which replaces the process's debug log.
class CDebugLogOpt : public CComboxOption {
 public:
  static constexpr const char* kKey = "DEBUG";
  using Installer = std::function<void(const std::string& value)>;
  explicit CDebugLogOpt(Installer installer = {});
  RESULT_PAIR CheckValue(std::string_view text) override;

 private:
  Installer installer_;
};

// "Resource-Match-Mode": how resource names are matched.
class CResMatchMode : public CComboxOption {
 public:
  static constexpr const char* kKey = "Resource-Match-Mode";
  enum : int { kOther = 1, kBeginMatch = 2, kWithinMatch = 3, kEndMatch = 4 };
  CResMatchMode();
  RESULT_PAIR CheckValue(std::string_view text) override;
  int GetMatchMode() const { return mode_; }

 private:
  std::atomic<int> mode_{kOther};
};
