#pragma once
// Options offered as a list of choices. A value outside the choices is accepted as well.
#include <atomic>
#include <string>
#include <vector>

#include "core/local_sys_opt.h"

class CComboxOption : public CLocalSysOpt {
 public:
  CComboxOption(std::string key, std::string defaultValue, std::vector<std::string> choices);
  const std::vector<std::string>& GetChoices() const { return choices_; }

 protected:
  CComboxOption(std::string key, std::string defaultValue, std::vector<std::string> choices, DeferLoad);
  void AppendXmlUI(pugi::xml_node parent) const override;

 private:
  const std::vector<std::string> choices_;
};

// "false" or "true"; any text other than "true" (in any case) reads as false.
class CBoolOption : public CComboxOption {
 public:
  CBoolOption(std::string key, std::string defaultValue);
  RESULT_PAIR CheckValue(std::string_view text) override;
  bool GetBool() const { return flag_; }

 protected:
  CBoolOption(std::string key, std::string defaultValue, DeferLoad);
  // Called by CheckValue with the new flag.
  virtual void OnBoolChanged(bool) {}

 private:
  std::atomic<bool> flag_{false};
};
