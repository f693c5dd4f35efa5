/*
 * Builds list-of-choices options and describes them in XML for an editor. The public constructors
 * delegate to the deferred ones and then load; a derived class with its own CheckValue starts from
 * the deferred form, since virtual calls made during a base constructor do not reach it.
 */
#include "core/combox_option.h"

#include "core/sys_opt_descriptor.h"
#include "platform/text.h"

CComboxOption::CComboxOption(std::string key, std::string defaultValue, std::vector<std::string> choices)
    : CComboxOption(std::move(key), std::move(defaultValue), std::move(choices), DeferLoad{}) {
  Load();
}

CComboxOption::CComboxOption(std::string key, std::string defaultValue, std::vector<std::string> choices,
                             DeferLoad)
    : CLocalSysOpt(std::move(key), std::move(defaultValue), DeferLoad{}), choices_(std::move(choices)) {}

void CComboxOption::AppendXmlUI(pugi::xml_node parent) const {
  pugi::xml_node item = AppendDescriptorItem(parent, GetOid(), "string", GetValue(), "combox");
  AppendTextElement(item, "default", GetDefault());
  pugi::xml_node options = item.append_child("option");
  for (const std::string& choice : choices_) {
    // The choice is written twice, as the element's text and as its oid.
    AppendTextElement(options, "item", choice).append_attribute("oid").set_value(choice.c_str());
  }
}

CBoolOption::CBoolOption(std::string key, std::string defaultValue)
    : CBoolOption(std::move(key), std::move(defaultValue), DeferLoad{}) {
  Load();
}

CBoolOption::CBoolOption(std::string key, std::string defaultValue, DeferLoad)
    : CComboxOption(std::move(key), std::move(defaultValue), {"false", "true"}, DeferLoad{}) {}

RESULT_PAIR CBoolOption::CheckValue(std::string_view text) {
  // The flag is stored before the hook runs, and the hook runs on every check, even when the flag
  // is unchanged.
  flag_ = platform::EqualsNoCase(text, "true");
  OnBoolChanged(flag_);
  return kSysOptOk;
}
