#pragma once
// The option manager: the registered options by key (keys compare with case), queried by the other
// subsystems and, through the host interface, by plug-in modules.
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result_item.h"
#include "core/singleton.h"
#include "core/sys_opt.h"

class CSysOptMgr : public CSingleton<CSysOptMgr> {
 public:
  CSysOptMgr() = default;  // the process uses Instance(); tests build their own

  // Enters a value option or a group under its key, replacing an earlier one; other kinds are ignored.
  void AddSysOpt(std::shared_ptr<ISysOpt> option);
  // AddSysOpt, then makes the option a member of the registered group groupKey (if there is one).
  void AddSysOptToGroup(std::string_view groupKey, std::shared_ptr<ISysOpt> option);

  // Answers every key in order: a registered value option gives its value; otherwise the option file's
  // value of the key, or else the text of its item element. Appends one item per key (name = key, result
  // kSysOptOk or kSysOptNotAnswered) and one (key, text) pair per answered key. Returns kSysOptOk when
  // every key was answered, else kSysOptSomeNotAnswered.
  RESULT_PAIR QueryValues(const std::vector<std::string>& keys, std::vector<std::pair<std::string, std::string>>& values,
                          RESULT_LIST& items) const;
  // Queries one key; value receives the answer when there is one.
  RESULT_PAIR GetSysOptValue(std::string_view key, std::string& value) const;

  // Forgets every option (server shut-down).
  void Clear();

 private:
  bool Answer(const std::string& key, std::string& text) const;  // under the shared lock

  mutable std::shared_mutex lock_;
  std::map<std::string, std::shared_ptr<ISysOptValue>, std::less<>> values_;
  std::map<std::string, std::shared_ptr<ISysOptGroup>, std::less<>> groups_;
};
