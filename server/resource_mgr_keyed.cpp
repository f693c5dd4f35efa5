// Keyed texts (matrix scripts, XML user-interface texts, custom data) and the listing of XML models.
#include <algorithm>

#include "core/type_codes.h"
#include "platform/text.h"
#include "server/keyed_text_key.h"
#include "server/provider_calls.h"
#include "server/resource_mgr.h"

namespace {
constexpr std::string_view kCommonModel = "common";
constexpr char kModelSeparator = '@';

// A failed commit took every write with it.
void MarkUncommitted(std::vector<RESULT_PAIR>& outcomes, RESULT_PAIR commit) {
  for (RESULT_PAIR& outcome : outcomes) {
    // An item that had already failed keeps its own pair; only successes take the commit's.
    if (outcome.Succeeded()) outcome = commit;
  }
}
}  // namespace

RESULT_PAIR CLORQResourceMgr::GetResData(const std::string& key, KEYED_TEXT_LIST& rows) const {
  const KeyedTextRoute route = RouteKeyedTextKey(key);
  // Checked before the provider, so a key with an unsupported XML type answers kNothingToDo even
  // when no main provider is loaded.
  if (route.store == KeyedTextStore::kXmlUi && route.xmlUiType == restype::kNotSupported) {
    return resmgr::Result(resmgr::kNothingToDo);
  }
  const std::shared_ptr<CResDB> provider = MainProvider();
  if (!provider) return resmgr::Result(resmgr::kNoProvider);
  // Stays empty when the provider call gives no result; the method then answers with code 0.
  std::optional<RESULT_PAIR> result;
  switch (route.store) {
    case KeyedTextStore::kMatrixScript:
      result = provider::GetMatrixScript(*provider, rows);
      break;
    case KeyedTextStore::kCustomData:
      result = provider::GetCustomData(*provider, rows);
      break;
    case KeyedTextStore::kXmlUi: {
      std::vector<XML_UI_REQUEST> requests;
      // For XML texts the incoming rows are the question: the first element of each names a model,
      // and its text is ignored.
      for (const auto& [model, text] : rows) requests.push_back({route.xmlUiType, model});
      XML_UI_TEXT_MAP found;
      result = provider::GetXmlUi(*provider, requests, found);
      if (!result) break;
      // Once there is a result, even a failed one, the caller's rows are replaced. Only the first
      // entry of found is taken, and an empty map leaves rows empty. Without a result the rows
      // stay as passed in.
      rows.clear();
      if (!found.empty()) rows = found.begin()->second;
      break;
    }
  }
  return result.value_or(resmgr::Result(0));
}

RESULT_PAIR CLORQResourceMgr::SetResData(const std::string& key, const KEYED_TEXT_LIST& rows) {
  if (rows.empty()) return resmgr::Result(resmgr::kNothingToDo);
  const KeyedTextRoute route = RouteKeyedTextKey(key);
  if (route.store == KeyedTextStore::kXmlUi && route.xmlUiType == restype::kNotSupported) {
    return resmgr::Result(resmgr::kNothingToDo);
  }
  const std::shared_ptr<CResDB> provider = MainProvider();
  if (!provider) return resmgr::Result(resmgr::kNoProvider);

  // Each row starts as kNotWritten, so one whose outcome the provider call leaves untouched is not
  // mistaken for a stored one.
  std::vector<RESULT_PAIR> outcomes(rows.size(), resmgr::Result(resmgr::kNotWritten));
  {
    // Held from opening the connection until its commit, and released at the end of this block,
    // before the listener is called.
    std::lock_guard write(writeLock_);
    provider::Connection connection = provider::OpenConnection(*provider);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& [rowKey, text] = rows[i];
      switch (route.store) {
        case KeyedTextStore::kMatrixScript:
          provider::SetMatrixScript(*provider, connection, rowKey, text, outcomes[i]);
          break;
        case KeyedTextStore::kCustomData:
          provider::SetCustomData(*provider, connection, rowKey, text, outcomes[i]);
          break;
        case KeyedTextStore::kXmlUi:
          provider::SetXmlUi(*provider, connection, route.xmlUiType, rowKey, text, outcomes[i]);
          break;
      }
    }
    // Until the connection closes, the successes in outcomes are provisional.
    const RESULT_PAIR commit = provider::CloseConnection(*provider, connection);
    if (commit.Failed()) MarkUncommitted(outcomes, commit);
  }

  if (route.store == KeyedTextStore::kMatrixScript) {
    // Live controllers take only the scripts the store kept.
    KEYED_TEXT_LIST stored;
    // Runs after the commit is known: with rows 0 and 2 stored and row 1 failed, the listener gets
    // 0 and 2 and the summary is code 1. After a failed commit stored stays empty and the listener
    // is not called.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (outcomes[i].Succeeded()) stored.push_back(rows[i]);
    }
    IMatrixScriptListener* listener = nullptr;
    {
      // The pointer is copied under the lock and used after it, so UpdateScripts runs with neither
      // of the manager's locks held here.
      std::shared_lock guard(stateLock_);
      listener = scriptListener_;
    }
    if (listener && !stored.empty()) listener->UpdateScripts(stored);
  }
  return SummarizePairs(outcomes);
}

RESULT_PAIR CLORQResourceMgr::DeleteResData(const std::string& key, std::vector<std::string>& keys) {
  // Taking the keys out first leaves the caller's list empty on every return, the early ones
  // included.
  const std::vector<std::string> targets = std::move(keys);
  keys.clear();
  const KeyedTextRoute route = RouteKeyedTextKey(key);
  if (route.store == KeyedTextStore::kXmlUi && route.xmlUiType == restype::kNotSupported) {
    return resmgr::Result(resmgr::kNothingToDo);
  }
  // An empty list counts as success here, whereas SetResData answers kNothingToDo for empty rows.
  if (targets.empty()) return resmgr::Result(0);
  const std::shared_ptr<CResDB> provider = MainProvider();
  if (!provider) return resmgr::Result(resmgr::kNoProvider);

  std::vector<RESULT_PAIR> outcomes(targets.size(), resmgr::Result(resmgr::kNotWritten));
  std::lock_guard write(writeLock_);
  provider::Connection connection = provider::OpenConnection(*provider);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    switch (route.store) {
      case KeyedTextStore::kMatrixScript:
        provider::DelMatrixScript(*provider, connection, targets[i], outcomes[i]);
        break;
      case KeyedTextStore::kCustomData:
        provider::DelCustomData(*provider, connection, targets[i], outcomes[i]);
        break;
      case KeyedTextStore::kXmlUi:
        provider::DelXmlUi(*provider, connection, route.xmlUiType, targets[i], outcomes[i]);
        break;
    }
  }
  const RESULT_PAIR commit = provider::CloseConnection(*provider, connection);
  if (commit.Failed()) MarkUncommitted(outcomes, commit);
  return SummarizePairs(outcomes);
}

// Null detaches the listener; SetResData then skips the update.
void CLORQResourceMgr::SetMatrixScriptListener(IMatrixScriptListener* listener) {
  std::unique_lock guard(stateLock_);
  scriptListener_ = listener;
}

// Appends to names without clearing it. Entries already there are not checked for duplicates, but
// they are sorted along with the new ones.
RESULT_PAIR CLORQResourceMgr::EnumXmlUiModels(std::int32_t type, std::vector<std::string>& names) const {
  const std::shared_ptr<CResDB> provider = MainProvider();
  if (!provider) return resmgr::Result(resmgr::kNoProvider);
  MODEL_LIST_MAP models;
  provider::ListXmlUiModels(*provider, type, models);
  NoCaseTextSet seen;
  // Indexing the map yields an empty list when the provider listed nothing for the type.
  for (const std::string& model : models[type]) {
    if (platform::EqualsNoCase(model, kCommonModel)) continue;
    std::string name = model;
    const std::size_t separator = model.find(kModelSeparator);
    // Cut at the first separator, for matrix models only: "a@b@c" becomes "b@c".
    if (type == restype::kMatrix && separator != std::string::npos) name = model.substr(separator + 1);
    // Duplicates are judged after the cut and without case: "a@X1" followed by "b@x1" lists only
    // "X1".
    if (seen.insert(name).second) names.push_back(std::move(name));
  }
  if (!names.empty()) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return platform::CompareLogical(a, b) < 0; });
  }
  return resmgr::Result(0);
}
