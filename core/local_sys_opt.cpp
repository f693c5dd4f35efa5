/*
 * Keeps one text option in memory, backed by the local option file under its key. Construction
 * loads the stored text or falls back to the default; SetValue checks a text, stores it in memory
 * and then saves it.
 */
#include "core/local_sys_opt.h"

#include "core/option_file.h"
#include "core/sys_opt_descriptor.h"

CLocalSysOpt::CLocalSysOpt(std::string key, std::string defaultValue)
    : CLocalSysOpt(std::move(key), std::move(defaultValue), DeferLoad{}) {
  Load();
}

CLocalSysOpt::CLocalSysOpt(std::string key, std::string defaultValue, DeferLoad)
    : key_(std::move(key)), default_(std::move(defaultValue)) {}

void CLocalSysOpt::Load() {
  // The default goes in first, so it remains the candidate if the lookup leaves the text
  // untouched.
  std::string candidate = default_;
  GetLocalOptionAttr(key_, std::nullopt, candidate);
  if (CheckValue(candidate).Failed()) {
    candidate = default_;
    CheckValue(candidate);
  }
  std::lock_guard lock(valueMutex_);
  value_ = std::move(candidate);
}

void CLocalSysOpt::GetXmlUI(std::ostream& out) const {
  pugi::xml_document doc;
  AppendXmlUI(doc);
  PrintDescriptor(doc, out);
}

void CLocalSysOpt::AppendXmlUI(pugi::xml_node parent) const {
  pugi::xml_node item = AppendDescriptorItem(parent, key_, "string", GetValue(), "edit");
  AppendTextElement(item, "default", default_);
}

RESULT_PAIR CLocalSysOpt::SetValue(std::string_view text) {
  std::lock_guard setLock(setMutex_);
  // Runs without valueMutex_, so an override may call GetValue. It must not call SetValue, because
  // setMutex_ is held and not recursive.
  RESULT_PAIR result = CheckValue(text);
  if (result.Failed()) return result;
  {
    std::lock_guard lock(valueMutex_);
    value_.assign(text);
  }
  return SetLocalOptionValue(key_, text) ? result : kSysOptNotSaved;
}

std::string CLocalSysOpt::GetValue() const {
  std::lock_guard lock(valueMutex_);
  return value_;
}

RESULT_PAIR CLocalSysOpt::CheckValue(std::string_view) { return kSysOptOk; }
