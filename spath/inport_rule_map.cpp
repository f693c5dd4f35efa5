/*
 * Serialises access to the rules with one mutex.
 */
#include "spath/inport_rule_map.h"

std::shared_ptr<CInportRule> CInportRuleMap::Update(const std::string& oid, const Maker& maker) {
  std::lock_guard guard(lock_);
  // Creates an empty entry for an unknown OID, so maker sees null.
  std::shared_ptr<CInportRule>& stored = rules_[oid];
  std::shared_ptr<CInportRule> made = maker(stored);
  if (made) stored = made;
  if (!stored) rules_.erase(oid);  // no entry without a rule
  return made;
}

std::shared_ptr<CInportRule> CInportRuleMap::Find(std::string_view oid) const {
  std::lock_guard guard(lock_);
  const auto found = rules_.find(oid);
  // The caller shares ownership, so the rule outlives its replacement in the map.
  return found == rules_.end() ? nullptr : found->second;
}

std::size_t CInportRuleMap::Size() const {
  std::lock_guard guard(lock_);
  return rules_.size();
}
