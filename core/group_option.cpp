/*
 * Keeps an ordered list of member keys behind a mutex and writes it as XML. Writing works on the
 * copy from GetMembers, so the lock is not held during output and edits made meanwhile do not
 * disturb the loop.
 */
#include "core/group_option.h"

#include <algorithm>

#include "core/sys_opt_descriptor.h"
#include "platform/text.h"

// Written as its fixed text: a member is "<item oid=\"key\" />", an empty list "<list></list>".
void CGroupOption::GetXmlUI(std::ostream& out) const {
  out << "<item oid=\"" << EscapeAttributeValue(key_) << "\"><list>";
  for (const std::string& member : GetMembers()) out << "<item oid=\"" << EscapeAttributeValue(member) << "\" />";
  out << "</list></item>";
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
