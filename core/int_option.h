#pragma once
// Options whose value is read as a whole number.
#include <atomic>

#include "core/local_sys_opt.h"

class CIntOption : public CLocalSysOpt {
 public:
  CIntOption(std::string key, std::string defaultValue);
  // Reads text as a signed decimal number (0 without digits) and accepts it.
  RESULT_PAIR CheckValue(std::string_view text) override;
  int GetInt() const { return number_; }

 private:
  std::atomic<int> number_{0};
};

// "PPARAM.MAX": how often a processor parameter may repeat, 1 to 10000 in the editor; below 1 reads as 1.
class CProParamMaxRepeatCount : public CLocalSysOpt {
 public:
  static constexpr const char* kKey = "PPARAM.MAX";
  CProParamMaxRepeatCount();
  RESULT_PAIR CheckValue(std::string_view text) override;
  int GetMaxRepeatCount() const { return count_; }

 protected:
  void AppendXmlUI(pugi::xml_node parent) const override;

 private:
  std::atomic<int> count_{1};
};
