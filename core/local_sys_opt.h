#pragma once
// A text option with a default; the base of the option classes.
#include <pugixml.hpp>

#include <mutex>
#include <string>

#include "core/sys_opt.h"

class CLocalSysOpt : public ISysOptValue {
 public:
  // Loads the stored value (or the default when none is stored or it is not accepted).
  CLocalSysOpt(std::string key, std::string defaultValue);

  const std::string& GetOid() const override { return key_; }
  void GetXmlUI(std::ostream& out) const override;
  // Returns CheckValue's result; kSysOptNotSaved when the value was taken but could not be saved.
  RESULT_PAIR SetValue(std::string_view text) override;
  std::string GetValue() const override;
  RESULT_PAIR CheckValue(std::string_view text) override;  // accepts every text
  const std::string& GetDefault() const { return default_; }

 protected:
  struct DeferLoad {};
  CLocalSysOpt(std::string key, std::string defaultValue, DeferLoad);
  // Takes the stored value when CheckValue accepts it, else the default (checked too, so that what the
  // option derives from its value follows). Every class calls it at the end of its own public
  // constructor, where CheckValue is that class's.
  void Load();
  // Adds the descriptor element to parent.
  virtual void AppendXmlUI(pugi::xml_node parent) const;

 private:
  const std::string key_;
  const std::string default_;
  mutable std::mutex valueMutex_;
  std::string value_;
  std::mutex setMutex_;  // one SetValue at a time, so that value, derived state and file agree
};
