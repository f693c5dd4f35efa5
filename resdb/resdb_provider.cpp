/*
 * Puts an object around a table of provider functions, so that callers ask for records without
 * knowing which entries the table fills. CreateBuiltIn fills and opens a table and gives it to a
 * CResDB, which owns it from then on. GetResource goes through LookUp and QueryByOids, while
 * FindResource hands the store a predicate to test its records with.
 */
#include "resdb/resdb_provider.h"

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "platform/problem_report.h"

namespace {
constexpr RESULT_PAIR kNoOidQuery{0x2006, result_module::kServer};

// Keys are dropped and equal values fall together in the set. A candidate that does not cast to
// Record adds nothing.
template <typename Record>
void CollectExtraValues(const LORQ_RESOURCE_PTR& candidate, std::set<std::string>& values) {
  if (const auto record = RecordCast<Record>(candidate)) {
    for (const auto& [key, value] : record->extra) values.insert(value);
  }
}
}  // namespace

// The context is tested first, so a null or empty one accepts even a null candidate. With "a" and
// "b" wanted and the values "a" and "c", the loop stops at "b" and refuses the record.
bool ExtraValuesContainAll(const LORQ_RESOURCE_PTR* candidate, const void* context) {
  const auto* wanted = static_cast<const std::set<std::string>*>(context);
  if (!wanted || wanted->empty()) return true;
  if (!candidate || !*candidate) return false;
  std::set<std::string> values;
  if ((*candidate)->type == restype::kSignal) CollectExtraValues<SIGNAL_RESOURCE>(*candidate, values);
  if ((*candidate)->type == restype::kDvs) CollectExtraValues<DVS_RESOURCE>(*candidate, values);
  for (const std::string& text : *wanted) {
    if (!values.count(text)) return false;
  }
  return true;
}

std::shared_ptr<CResDB> CResDB::CreateBuiltIn(const std::string* storePath) {
  try {
    auto table = std::make_unique<RESDB_PROVIDER_TABLE>();
    FillBuiltInProvider(*table);
    // The entry is null until FillBuiltInProvider has run. On a failure code the table is freed
    // here and no problem is reported from this function.
    if (table->ResDBOpen(storePath).code != 0) return nullptr;
    return std::make_shared<CResDB>(table);
  } catch (const std::exception& e) {
    // The start tells no more of a store that does not open than its open does.
    platform::ReportProblem(platform::WORDS{std::string("the resource store cannot be opened: ") + e.what(),
                                            std::string("资源库无法打开：") + e.what()});
    return nullptr;
  }
}

// The body must use table_, since table is already empty. The name is copied; without one name_
// stays empty.
CResDB::CResDB(std::unique_ptr<RESDB_PROVIDER_TABLE>& table) : table_(std::move(table)) {
  if (table_ && table_->ResDBGetName) {
    if (const char* name = table_->ResDBGetName()) name_ = name;
  }
}

CResDB::~CResDB() = default;

RESULT_PAIR CResDB::QueryByOids(std::int32_t type, bool detail, int flagA, int flagB, LORQ_RESOURCE_LIST& inOut,
                                LORQ_RESOURCE_LIST& out) {
  // The built-in provider leaves this entry null, so its queries take the next line and both flags
  // are without effect.
  if (table_->ResDBListByOidsEx) return table_->ResDBListByOidsEx(nullptr, type, detail, flagA, flagB, inOut, out);
  if (table_->ResDBListByOids) return table_->ResDBListByOids(nullptr, type, detail, inOut, out);
  return kNoOidQuery;
}

// Drops the store's answer, so null may mean no such record or a failed read; LookUp tells them
// apart.
LORQ_RESOURCE_PTR CResDB::GetResource(std::int32_t type, bool detail, int flagA, int flagB, const std::string& oid) {
  LORQ_RESOURCE_PTR found;
  LookUp(type, detail, flagA, flagB, oid, found);
  return found;
}

RESULT_PAIR CResDB::LookUp(std::int32_t type, bool detail, int flagA, int flagB, const std::string& oid,
                           LORQ_RESOURCE_PTR& found) {
  LORQ_RESOURCE_LIST keys{std::make_shared<LORQ_RESOURCE>(oid, type, "")};
  LORQ_RESOURCE_LIST rows;
  const RESULT_PAIR result = QueryByOids(type, detail, flagA, flagB, keys, rows);
  found = rows.empty() ? nullptr : rows.front();
  return result;
}

LORQ_RESOURCE_PTR CResDB::FindResource(const std::set<std::string>& context, std::int32_t type) {
  LORQ_RESOURCE_PTR found;
  // The predicate casts this pointer back to a std::set<std::string>, so the type passed here must
  // stay the same.
  if (table_->ResDBFindFirst) table_->ResDBFindFirst(ExtraValuesContainAll, &context, type, found);
  return found;
}
