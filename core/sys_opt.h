#pragma once
// System options: named text values with defaults, kept in the option file and registered with the option
// manager (CSysOptMgr), through which other subsystems and plug-ins query them.
#include <ostream>
#include <string>
#include <string_view>

#include "core/result_pair.h"

inline constexpr RESULT_PAIR kSysOptOk{0, result_module::kServer};
inline constexpr RESULT_PAIR kSysOptNotAnswered{0x1015, result_module::kServer};  // no option, no item
inline constexpr RESULT_PAIR kSysOptSomeNotAnswered{1, result_module::kServer};
inline constexpr RESULT_PAIR kSysOptNotSaved{kResultAllBits, result_module::kServer};

class ISysOpt {
 public:
  virtual ~ISysOpt() = default;
  virtual const std::string& GetOid() const = 0;  // the option key
  // Writes the option's descriptor for a settings editor: one XML element.
  virtual void GetXmlUI(std::ostream& out) const = 0;
};

class ISysOptValue : public ISysOpt {
 public:
  // Checks text; when accepted it becomes the value and is saved to the option file.
  virtual RESULT_PAIR SetValue(std::string_view text) = 0;
  virtual std::string GetValue() const = 0;
  // Code 0 accepts text; also updates whatever the option derives from its value.
  virtual RESULT_PAIR CheckValue(std::string_view text) = 0;
};

class ISysOptGroup : public ISysOpt {
 public:
  virtual void AddMember(std::string_view key) = 0;
  virtual void RemoveMember(std::string_view key) = 0;
};

// Known to the manager, which registers nothing for it; no option of this kind exists yet.
class ISysOptRadioGroup : public ISysOpt {};
