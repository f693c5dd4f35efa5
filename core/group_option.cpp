#include "core/group_option.h"

#include <algorithm>

#include "core/sys_opt_descriptor.h"
#include "platform/text.h"

void CGroupOption::GetXmlUI(std::ostream& out) const {
  pugi::xml_document doc;
  pugi::xml_node item = doc.append_child("item");
  item.append_attribute("oid").set_value(key_.c_str());
  pugi::xml_node list = item.append_child("list");
  for (const std::string& member : GetMembers()) {
    list.append_child("item").append_attribute("oid").set_value(member.c_str());
  }
  PrintDescriptor(doc, out);
}

void CGroupOption::AddMember(std::string_view key) {
  std::lock_guard lock(mutex_);
  members_.emplace_back(key);
}

void CGroupOption::RemoveMember(std::string_view key) {
  std::lock_guard lock(mutex_);
  std::erase_if(members_, [key](const std::string& member) { return platform::EqualsNoCase(member, key); });
}

std::vector<std::string> CGroupOption::GetMembers() const {
  std::lock_guard lock(mutex_);
  return members_;
}
