#pragma once
// What a listing of several tables at once reads for all of them together: the port rows of every device
// it holds, with one pass over each port table, and the OIDs of the units it holds for the walls' unit
// rows. The tables ask for what they need (AskPorts, OfferUnits) before Read reads it.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "resdb/channel_ports.h"
#include "resdb/key_set.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
class ListedChildRows {
 public:
  // The devices' port rows of the tables named (PortRowBatch::Table flags) are read. The records must
  // outlive the reads.
  void AskPorts(std::span<const LORQ_RESOURCE_PTR> devices, unsigned tables);
  // The records of every stored unit, which must outlive the reads.
  void OfferUnits(std::span<const LORQ_RESOURCE_PTR> units);
  // Reads the port rows asked for: every port table asked for is read whole, once, for all its devices
  // (the listing holds most devices). Throws the wrapper's exception.
  void Read(CppSQLite3DB& db);
  std::size_t PortDevicesAsked() const { return oids_.size(); }
  // The port rows read, or null before Read or when no ports were asked for. A device not asked for finds
  // nothing there.
  PortRows* Ports() { return ports_.get(); }
  // The OIDs of every stored unit, matched without ASCII case as a join on ZEMB_UNIT.OID matches them, when
  // the units were offered and none of their OIDs is empty (a NULL OID reads as empty and matches nothing,
  // an empty text matches).
  const KeySet* UnitOids() const { return unitOids_ ? &*unitOids_ : nullptr; }

 private:
  std::vector<const std::string*> oids_;
  unsigned tables_ = 0;
  std::unique_ptr<PortRowBatch> ports_;
  std::optional<KeySet> unitOids_;
};
}  // namespace resdb
