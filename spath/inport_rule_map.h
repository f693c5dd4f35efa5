#pragma once
// The input-port rules of the devices, one per device OID, kept for the life of the finder. The
// description builders make and update rules while resource notifications arrive (on any thread), and the
// window engine reads them under the finder lock; the map has a lock of its own so that neither waits for
// the other's lock.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "spathgraph/inport_rule.h"

class CInportRuleMap {
 public:
  // Given the rule stored for the OID (null when there is none), answers the rule to keep (null keeps
  // nothing new: the stored rule stays). Runs under the map's lock: it must not call back into the map.
  using Maker = std::function<std::shared_ptr<CInportRule>(const std::shared_ptr<CInportRule>& stored)>;

  // Stores what maker answers for the OID and returns it (null when maker answers null).
  std::shared_ptr<CInportRule> Update(const std::string& oid, const Maker& maker);
  // The rule stored for the OID, or null.
  std::shared_ptr<CInportRule> Find(std::string_view oid) const;
  std::size_t Size() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<CInportRule>, std::less<>> rules_;
};
