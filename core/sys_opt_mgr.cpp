/*
 * Keeps the registered options in two maps, one for values and one for groups, and answers queries
 * by key. One shared mutex guards both maps: registering and clearing take it exclusively, while
 * queries share it. A query passes from GetSysOptValue through QueryValues to Answer, which tries
 * the registered option before the option file.
 */
#include "core/sys_opt_mgr.h"

#include <mutex>
#include <sstream>

#include "core/option_file.h"

void CSysOptMgr::AddSysOpt(std::shared_ptr<ISysOpt> option) {
  if (!option) return;
  std::unique_lock lock(lock_);
  // An option that is both a value and a group would be stored as a value only.
  if (auto value = std::dynamic_pointer_cast<ISysOptValue>(option)) {
    values_.insert_or_assign(value->GetOid(), std::move(value));
  } else if (auto group = std::dynamic_pointer_cast<ISysOptGroup>(option)) {
    groups_.insert_or_assign(group->GetOid(), std::move(group));
  }
}

void CSysOptMgr::AddSysOptToGroup(std::string_view groupKey, std::shared_ptr<ISysOpt> option) {
  if (!option) return;
  AddSysOpt(option);
  // AddSysOpt has released its own lock by now. Taking this one before that call would deadlock,
  // since the mutex is not recursive.
  std::unique_lock lock(lock_);
  auto group = groups_.find(groupKey);
  if (group != groups_.end()) group->second->AddMember(option->GetOid());
}

bool CSysOptMgr::Answer(const std::string& key, std::string& text) const {
  auto option = values_.find(key);
  if (option != values_.end()) {
    // A registered option counts as answered even when its value is empty. GetValue runs under the
    // manager's lock, so it must not add options or clear the manager.
    text = option->second->GetValue();
    return true;
  }
  text.clear();
  // An empty value in the file does not count as an answer, and the item's XML text is tried next.
  if (GetLocalOptionAttr(key, std::nullopt, text) && !text.empty()) return true;
  std::ostringstream item;
  GetLocalOptionXml(key, item);
  text = item.str();
  return !text.empty();
}

RESULT_PAIR CSysOptMgr::QueryValues(const std::vector<std::string>& keys,
                                    std::vector<std::pair<std::string, std::string>>& values,
                                    RESULT_LIST& items) const {
  std::shared_lock lock(lock_);
  RESULT_PAIR overall = kSysOptOk;
  for (const std::string& key : keys) {
    RESULT_ITEM& item = items.emplace_back();
    item.name = key;
    item.result = kSysOptNotAnswered;
    std::string text;
    if (Answer(key, text)) {
      values.emplace_back(key, std::move(text));
      item.result = kSysOptOk;
    } else {
      overall = kSysOptSomeNotAnswered;
    }
  }
  return overall;
}

RESULT_PAIR CSysOptMgr::GetSysOptValue(std::string_view key, std::string& value) const {
  std::vector<std::pair<std::string, std::string>> values;
  RESULT_LIST items;
  RESULT_PAIR result = QueryValues({std::string(key)}, values, items);
  if (!values.empty()) value = std::move(values.front().second);
  return result;
}

void CSysOptMgr::Clear() {
  std::unique_lock lock(lock_);
  values_.clear();
  groups_.clear();
}
