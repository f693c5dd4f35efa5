#pragma once
// A group of options: it only lists its members' keys.
#include <mutex>
#include <string>
#include <vector>

#include "core/sys_opt.h"

class CGroupOption : public ISysOptGroup {
 public:
  static constexpr const char* kDevelopDebug = "@Develop-Debug";
  explicit CGroupOption(std::string key = kDevelopDebug) : key_(std::move(key)) {}

  const std::string& GetOid() const override { return key_; }
  void GetXmlUI(std::ostream& out) const override;
  void AddMember(std::string_view key) override;     // appends; a key may occur twice
  void RemoveMember(std::string_view key) override;  // removes every member equal without regard to case
  std::vector<std::string> GetMembers() const;

 private:
  const std::string key_;
  mutable std::mutex mutex_;
  std::vector<std::string> members_;
};
