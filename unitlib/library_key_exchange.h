#pragma once
// The library's own unit exchanges for the operations by key: a query of one key and one setting, through
// the wall's units.
#include "unitlib/unit_key_operations.h"

class CCubeLibrary;

class CLibraryKeyExchange final : public IUnitKeyExchange {
 public:
  explicit CLibraryKeyExchange(CCubeLibrary& library) : library_(library) {}
  RESULT_PAIR QueryUnitInfo(CUBE_WALL& wall, CUBE_INFO_REQUEST& request, const std::string& unit, RESULT_LIST& items,
                            std::vector<CUBE_INFO_REQUEST>& further) override;
  RESULT_PAIR SetUnitParam(CUBE_WALL& wall, const std::string& unit, const std::pair<std::string, std::string>& option,
                           std::map<std::string, RESULT_PAIR>& results) override;

 private:
  CCubeLibrary& library_;
};
