#pragma once
// The library's operations on units by parameter key: ask one unit for the values of a list of keys, apply
// a list of options to one unit or a whole wall, and build a unit's settings tree from the operation-tree
// file "CubeBasicOperation.xml" of the configuration folder, keeping what the unit answered. The unit
// exchanges themselves are the engine's (IUnitKeyExchange); these operations decide what is asked, in which
// order, and what is reported. No state between calls; the caller's thread, no lock of their own.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/cube_records.h"
#include "core/result_item.h"
#include "unitlib/cube_wall.h"
#include "unitlib/name_tables.h"
#include "unitlib/property_tree.h"

inline constexpr const char* kOperationTreeFile = "CubeBasicOperation.xml";

class IUnitKeyExchange {
 public:
  virtual ~IUnitKeyExchange() = default;
  // Asks the unit for one key: its answer goes into request under the unit's cell key, one result item per
  // outcome into items, and the other keys the same unit command answered into further.
  virtual RESULT_PAIR QueryUnitInfo(CUBE_WALL& wall, CUBE_INFO_REQUEST& request, const std::string& unit,
                                    RESULT_LIST& items, std::vector<CUBE_INFO_REQUEST>& further) = 0;
  // Applies one option to the unit, or to every unit of the wall when unit is empty; results receives the
  // outcome per unit name.
  virtual RESULT_PAIR SetUnitParam(CUBE_WALL& wall, const std::string& unit,
                                   const std::pair<std::string, std::string>& option,
                                   std::map<std::string, RESULT_PAIR>& results) = 0;
};

// {tally, 0x30001}: 0 every outcome succeeded, 1 some failed, 2 all failed, 3 nothing reported.
class CUnitKeyOperations {
 public:
  // models: whether a unit is an LCD unit, which stops asking after a unit that did not answer.
  CUnitKeyOperations(IUnitKeyExchange& exchange, const CUBE_MODEL_TABLE& models)
      : exchange_(exchange), models_(models) {}

  // Asks each key once (the first request of a key), in key order; a key that fails takes the other keys of
  // its LCD parameter group with it. Requests answered together get their answers in place.
  RESULT_PAIR QueryUnitValues(const std::string& unit, RESULT_LIST& results, CUBE_WALL& wall,
                              std::vector<CUBE_INFO_REQUEST>& requests);
  // Applies each option in order; unit empty: every unit of the wall.
  RESULT_PAIR ApplyUnitOptions(const std::string& unit, CUBE_WALL& wall, const CUBE_TEXT_PAIR_LIST& options,
                               RESULT_LIST& results);
  // The unit's settings tree as "XmlParam" text. {0x100c} unit not registered, {0x1002} tree file missing or
  // not well-formed, {0x1009} the unit's wall not registered; tree untouched then.
  RESULT_PAIR GetCubeOperationTree(const CCubeWallTable& walls, const std::filesystem::path& folder,
                                   const CUBE_PARAM_TABLE& params, const std::string& unit, std::string& tree);

 private:
  // LCD units and the models "T-707" and "T-702": a unit that does not answer is not asked further.
  bool StopsAfterSilence(const CUBE_WALL& wall, const std::string& unit) const;

  IUnitKeyExchange& exchange_;
  const CUBE_MODEL_TABLE& models_;
};

// Names the options "OpticsMode.Custom1" to "OpticsMode.Custom10" of the item with the number and the name
// the unit reported for that mode ("OpticsModeNameGet_CustomN"), as "N-name"; other options keep theirs.
void LabelOpticsModes(PROPERTY_ITEM& item, const std::vector<CUBE_INFO_REQUEST>& answered);
