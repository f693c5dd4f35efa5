/*
 * Both options load in their own constructor body, so that their own CheckValue can be reached,
 * and keep the parsed number in an atomic for readers.
 */
#include "core/int_option.h"

#include <algorithm>

#include "core/string_utils.h"
#include "core/sys_opt_descriptor.h"

CIntOption::CIntOption(std::string key, std::string defaultValue)
    : CLocalSysOpt(std::move(key), std::move(defaultValue), DeferLoad{}) {
  Load();
}

RESULT_PAIR CIntOption::CheckValue(std::string_view text) {
  number_ = ParseLeadingInt(text);
  return kSysOptOk;
}

CProParamMaxRepeatCount::CProParamMaxRepeatCount() : CLocalSysOpt(kKey, "1", DeferLoad{}) { Load(); }

RESULT_PAIR CProParamMaxRepeatCount::CheckValue(std::string_view text) {
  // "25" gives 25, while "0", "-3" and text without digits give 1. The maximum in the descriptor
  // is not applied here.
  count_ = std::max(1, static_cast<int>(ParseLeadingInt(text)));
  return kSysOptOk;
}

void CProParamMaxRepeatCount::AppendXmlUI(pugi::xml_node parent) const {
  pugi::xml_node item = AppendDescriptorItem(parent, GetOid(), "int", GetValue(), "edit");
  AppendTextElement(item, "default", "1");
  AppendTextElement(item, "min", "1");
  AppendTextElement(item, "max", "10000");
}
