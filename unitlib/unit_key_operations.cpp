/*
 * Works through lists of keys for one unit: reading them, setting them, and building the operation
 * tree text from both the unit's answers and the property file. Reading keeps a set of keys still
 * to ask, which shrinks with each answer, volunteered key or failure, so one command can settle
 * several keys. Setting sends the options one after another. The tree builder reads the values
 * first, because they decide which radio groups, items and optics labels appear in the output.
 */
#include "unitlib/unit_key_operations.h"

#include <set>
#include <string_view>

#include "core/xml_archive.h"
#include "unitproto/cube_results.h"
#include "unitproto/lcd_param_groups.h"

namespace {

constexpr std::uint32_t kNoReplyCode = 3;  // the transport heard nothing
constexpr std::string_view kOpticsModeSwitch = "OpticsModeSwitch";
constexpr std::string_view kDeskTopType = "DeskTopType";
constexpr std::string_view kBoardTypeMain = "BoardType_Main";
constexpr std::string_view kOpticsOptionPrefix = "OpticsMode.Custom";
constexpr std::string_view kOpticsNamePrefix = "OpticsModeNameGet_Custom";
constexpr int kOpticsModes = 10;

// Sums up single outcomes into one result: two successes and one failure give kSomeFailed,
// failures alone kAllFailed, and no count at all kNothingReported.
class TALLY {
 public:
  void Count(bool ok) { (ok ? succeeded_ : failed_)++; }
  RESULT_PAIR Result() const {
    if (succeeded_ == 0 && failed_ == 0) return CubeResult(cube_code::kNothingReported);
    if (failed_ == 0) return kCubeOk;
    return CubeResult(succeeded_ == 0 ? cube_code::kAllFailed : cube_code::kSomeFailed);
  }

 private:
  int succeeded_ = 0;
  int failed_ = 0;
};

RESULT_ITEM KeyResultItem(const std::string& key, RESULT_PAIR result, const std::string& unit) {
  RESULT_ITEM item;
  item.name = key;
  item.result = result;
  item.target = unit;
  item.targettype = cube_module::kUnitResourceType;
  return item;
}

// The first answer (smallest cell key) when it is a non-empty text.
std::optional<std::string> FirstAnswer(const CUBE_INFO_REQUEST& request) {
  if (request.answers.empty() || request.answers.begin()->second.empty()) return std::nullopt;
  return request.answers.begin()->second;
}

// At most one option leaves the desktop list, by the board the unit reports.
void FilterDesktopOptions(PROPERTY_ITEM& item, const std::string& boardType) {
  const bool wefT = boardType == "GH60WEF-T";
  const bool backCapable = wefT || boardType == "GH60JOII-T" || boardType == "GH60JOII";
  for (auto option = item.option.begin(); option != item.option.end(); ++option) {
    if ((wefT && option->oid == "ZUK.Desktop.ARGB") || (!backCapable && option->oid == "ZUK.Desktop.DRGB.back")) {
      item.option.erase(option);
      return;
    }
  }
}

}  // namespace

// Tells whether one unanswered query is enough to give up on the unit. The first entry with the
// name decides; an unknown unit, or a model missing from the table, gives false and the remaining
// keys are still tried.
bool CUnitKeyOperations::StopsAfterSilence(const CUBE_WALL& wall, const std::string& unit) const {
  for (const CUBE_ENTRY& entry : wall.entries) {
    if (entry.name != unit) continue;
    if (entry.model == kModelT707 || entry.model == kModelT702) return true;
    const auto model = models_.find(entry.model);
    return model != models_.end() && model->second.type == "LCD";
  }
  return false;
}

RESULT_PAIR CUnitKeyOperations::QueryUnitValues(const std::string& unit, RESULT_LIST& results, CUBE_WALL& wall,
                                                std::vector<CUBE_INFO_REQUEST>& requests) {
  std::map<std::string, CUBE_INFO_REQUEST*> pending;
  // The pointers lead into the caller's vector, which must not grow while the loop runs. Of two
  // requests with the same key only the first is entered, so the key is asked once.
  for (CUBE_INFO_REQUEST& request : requests) pending.emplace(request.key, &request);
  TALLY tally;
  while (!pending.empty()) {
    // Taken as a copy, because the key is still needed after its map node has been erased.
    const std::string key = pending.begin()->first;
    CUBE_INFO_REQUEST& request = *pending.begin()->second;
    RESULT_LIST items;
    std::vector<CUBE_INFO_REQUEST> further;
    const RESULT_PAIR result = exchange_.QueryUnitInfo(wall, request, unit, items, further);
    if (result.Failed()) {
      results.push_back(KeyResultItem(key, result, unit));
      tally.Count(false);
      pending.erase(key);
      if (const auto group = FindLcdParamGroup(key)) {
        // The keys that share a parameter group with the failed one are given up with it: they are
        // not asked and get no result item.
        for (const std::string_view member : *group) pending.erase(std::string(member));
      }
      // Leaves the remaining keys unasked and without items, which spares a wait for the time-out
      // on each of them.
      if (result.code == kNoReplyCode && StopsAfterSilence(wall, unit)) break;
      continue;
    }
    for (const RESULT_ITEM& item : items) {
      RESULT_ITEM copy = item;
      copy.name = key;
      tally.Count(copy.result.code == 0);
      results.push_back(std::move(copy));
    }
    // When nothing was volunteered, the request itself stands in as the one answered key, so the
    // loop below treats both cases alike.
    if (further.empty()) further.push_back(request);
    for (const CUBE_INFO_REQUEST& answered : further) {
      for (CUBE_INFO_REQUEST& own : requests) {
        // Matching by key also serves a second request for the same key, which was never entered
        // in the pending map.
        if (own.key == answered.key && &own != &answered) own.answers = answered.answers;
      }
      // A volunteered key need not be asked again: if asking A also brings B and C, one exchange
      // settles all three.
      pending.erase(answered.key);
    }
    // A key is asked once, even when the unit's command answered other keys but not this one.
    pending.erase(key);
  }
  return tally.Result();
}

RESULT_PAIR CUnitKeyOperations::ApplyUnitOptions(const std::string& unit, CUBE_WALL& wall,
                                                 const CUBE_TEXT_PAIR_LIST& options, RESULT_LIST& results) {
  TALLY tally;
  for (const auto& option : options) {
    std::map<std::string, RESULT_PAIR> outcomes;
    const RESULT_PAIR result = exchange_.SetUnitParam(wall, unit, option, outcomes);
    if (result.Failed()) {
      results.push_back(KeyResultItem(option.first, result, unit));
      tally.Count(false);
      // A failed option does not keep the later ones from being sent.
      continue;
    }
    // One option can yield several outcomes, each counted by itself and reported with its own name
    // as the target.
    for (const auto& [name, outcome] : outcomes) {
      results.push_back(KeyResultItem(option.first, outcome, name));
      tally.Count(outcome.code == 0);
    }
  }
  return tally.Result();
}

// Writes the tree only at the very end, so an early error return leaves it untouched. Failed
// queries are no error here: their results are dropped, and a key without a value merely shapes
// what is listed.
RESULT_PAIR CUnitKeyOperations::GetCubeOperationTree(const CCubeWallTable& walls, const std::filesystem::path& folder,
                                                     const CUBE_PARAM_TABLE& params, const std::string& unit,
                                                     std::string& tree) {
  const std::optional<UNIT_LOCATION> location = walls.FindUnit(unit);
  if (!location) return CubeResult(cube_code::kUnknownUnit);
  XML_ARCHIVE file;
  if (!XmlLoadFile(folder / kOperationTreeFile, file) || !file.node) return CubeResult(cube_code::kTreeFileNotLoaded);
  LCD_SDK_CONFIG input;
  ReadPropertyLists(file, input);
  const CUBE_WALL_PTR wall = location->walls.empty() ? nullptr : walls.Find(*location->walls.begin());
  if (!wall) return CubeResult(cube_code::kUnknownWall);

  std::vector<CUBE_INFO_REQUEST> requests;
  for (const auto& [name, code] : params) requests.push_back({{}, name});
  RESULT_LIST dropped;
  QueryUnitValues(unit, dropped, *wall, requests);
  std::map<std::string, std::string> values;
  for (const CUBE_INFO_REQUEST& request : requests) {
    // An empty answer counts as none, so the checks below on values treat the key as unanswered.
    if (const auto answer = FirstAnswer(request)) values.emplace(request.key, *answer);
  }
  const bool opticsAnswered = values.contains(std::string(kOpticsModeSwitch));

  std::map<std::string, PROPERTY_RADIOGROUP> radios;
  std::set<std::string> members;
  // The group is copied because it receives the unit's value. One whose own key has no value is
  // left out, and its members are then not pulled in through it.
  for (PROPERTY_RADIOGROUP group : input.radiogroup) {
    const auto value = values.find(group.oid);
    if (value == values.end()) continue;
    group.value = value->second;
    members.insert(group.list.begin(), group.list.end());
    radios.emplace(group.oid, std::move(group));
  }

  std::vector<CUBE_INFO_REQUEST> boardRequest = {{{}, std::string(kBoardTypeMain)}};
  QueryUnitValues(unit, dropped, *wall, boardRequest);
  // Empty when the board is not reported; the desktop options are then left unfiltered.
  const std::string boardType = FirstAnswer(boardRequest.front()).value_or("");

  std::map<std::string, PROPERTY_ITEM> items;  // one per oid, the first kept
  for (const PROPERTY_ITEM& item : input.param) {
    if (!values.contains(item.oid)) {
      // A button has no value to report, so it is kept on the strength of being a known parameter;
      // other items without a value are dropped here.
      if (item.ui == "button" && params.contains(item.oid)) items.emplace(item.oid, item);
      continue;
    }
    PROPERTY_ITEM kept = item;
    if (!boardType.empty() && kept.oid == kDeskTopType) FilterDesktopOptions(kept, boardType);
    items.emplace(kept.oid, std::move(kept));
  }

  std::vector<CUBE_INFO_REQUEST> opticsNames;
  // The ten mode names are asked for only when the mode switch itself answered, since they serve
  // to label its options.
  if (opticsAnswered) {
    for (int mode = 1; mode <= kOpticsModes; ++mode) {
      opticsNames.push_back({{}, std::string(kOpticsNamePrefix) + std::to_string(mode)});
    }
    QueryUnitValues(unit, dropped, *wall, opticsNames);
  }

  std::map<std::string, PROPERTY_GROUP> groups;
  std::vector<std::string> memberItems;
  // A member may name a group or an item. Both are added even without a value, so that a listed
  // radio group finds its parts. An item already taken above stays as it is, filtered options
  // included, because emplace does not replace.
  for (const std::string& member : members) {
    for (const PROPERTY_GROUP& group : input.group) {
      if (group.oid != member) continue;
      groups.emplace(group.oid, group);
      for (const PROPERTY_GROUP_MEMBER& entry : group.list) memberItems.push_back(entry.oid);
    }
    for (const PROPERTY_ITEM& item : input.param) {
      if (item.oid == member) items.emplace(item.oid, item);
    }
  }
  // Goes one level down only: an entry of a group is looked up among the items, not among the
  // groups.
  for (const std::string& oid : memberItems) {
    for (const PROPERTY_ITEM& item : input.param) {
      if (item.oid == oid) items.emplace(item.oid, item);
    }
  }

  std::vector<PROPERTY_ITEM> outItems;
  // The maps put the output in oid order, whatever the order in the file. An item without an
  // answer keeps the value it was loaded with.
  for (auto& [oid, item] : items) {
    if (const auto value = values.find(oid); value != values.end()) item.value = value->second;
    if (opticsAnswered && oid == kOpticsModeSwitch) LabelOpticsModes(item, opticsNames);
    outItems.push_back(std::move(item));
  }
  std::vector<PROPERTY_GROUP> outGroups;
  for (auto& [oid, group] : groups) outGroups.push_back(std::move(group));
  std::vector<PROPERTY_RADIOGROUP> outRadios;
  for (auto& [oid, group] : radios) outRadios.push_back(std::move(group));
  BuildXmlParamText(outItems, outGroups, outRadios, tree);
  return kCubeOk;
}

// Puts the unit's own mode names on the options: OpticsMode.Custom3 with the answer Cinema for
// OpticsModeNameGet_Custom3 becomes "3-Cinema". An option whose suffix is not exactly 1 to 10,
// such as 03 or 11, keeps its name, as does one whose name got no answer.
void LabelOpticsModes(PROPERTY_ITEM& item, const std::vector<CUBE_INFO_REQUEST>& answered) {
  for (PROPERTY_OPTION& option : item.option) {
    if (!option.oid.starts_with(kOpticsOptionPrefix)) continue;
    const std::string number = option.oid.substr(kOpticsOptionPrefix.size());
    bool known = false;
    for (int mode = 1; mode <= kOpticsModes; ++mode) known = known || number == std::to_string(mode);
    if (!known) continue;
    const std::string nameKey = std::string(kOpticsNamePrefix) + number;
    for (const CUBE_INFO_REQUEST& request : answered) {
      if (request.key != nameKey) continue;
      if (!request.answers.empty()) option.name = number + "-" + request.answers.begin()->second;
      break;
    }
  }
}
