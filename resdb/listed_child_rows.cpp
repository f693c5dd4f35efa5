/*
 * Gathers requests from several tables, then reads the port rows for all of them in one batch.
 */
#include "resdb/listed_child_rows.h"

namespace resdb {
void ListedChildRows::AskPorts(std::span<const LORQ_RESOURCE_PTR> devices, unsigned tables) {
  if (tables == 0) return;
  // Flags accumulate over calls: the batch reads the union of tables for all devices asked.
  tables_ |= tables;
  oids_.reserve(oids_.size() + devices.size());
  for (const LORQ_RESOURCE_PTR& device : devices) {
    if (device) oids_.push_back(&device->oid);
  }
}

void ListedChildRows::OfferUnits(std::span<const LORQ_RESOURCE_PTR> units) {
  KeySet oids = MakeKeySet(true, units.size());
  for (const LORQ_RESOURCE_PTR& unit : units) {
    if (!unit) continue;
    if (unit->oid.empty()) return;  // NULL or empty: only the store can tell
    oids.insert(unit->oid);
  }
  unitOids_ = std::move(oids);
}

void ListedChildRows::Read(CppSQLite3DB& db) {
  // A second call does nothing, so devices asked for later stay unread.
  if (oids_.empty() || ports_) return;
  ports_ = std::make_unique<PortRowBatch>(db, oids_, tables_, PortRowBatch::Reading::kWholeTables);
}
}  // namespace resdb
