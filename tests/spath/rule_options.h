#pragma once
// Option files for the rule tests. Name lists are read once per key for the whole process, so every file
// carries the same "Morvane AP" disable list, and each test names its other lists with keys of its own.
#include <string>

#include "core/option_file_fixture.h"

inline constexpr const char* kApBannedModel = "AP Banned Box";

inline std::string NameList(const std::string& oid, const std::string& names, const std::string& attributes = "") {
  return "<item oid=\"" + oid + "\"" + attributes + "><device>" + names + "</device></item>";
}

inline std::string Name(const std::string& value) { return "<item value=\"" + value + "\"/>"; }

class RuleOptionsFixture : public OptionFileFixture {
 protected:
  void WriteOptions(const std::string& items) const {
    WriteFile("<?xml version=\"1.0\"?><serverconfig><config>" + NameList("Morvane AP", Name(kApBannedModel)) +
              items + "</config></serverconfig>");
  }
};
