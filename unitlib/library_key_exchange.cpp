/*
 * Connects the operations by key to the free functions that query and set units, adding the
 * library reference to the caller's arguments.
 */
#include "unitlib/library_key_exchange.h"

#include "unitlib/unit_info.h"
#include "unitlib/unit_settings.h"

RESULT_PAIR CLibraryKeyExchange::QueryUnitInfo(CUBE_WALL& wall, CUBE_INFO_REQUEST& request, const std::string& unit,
                                               RESULT_LIST& items, std::vector<CUBE_INFO_REQUEST>& further) {
  // The leading :: is needed: without it the name would find this method and not the free
  // function.
  return ::QueryUnitInfo(library_, wall, request, unit, items, further);
}

RESULT_PAIR CLibraryKeyExchange::SetUnitParam(CUBE_WALL& wall, const std::string& unit,
                                              const std::pair<std::string, std::string>& option,
                                              std::map<std::string, RESULT_PAIR>& results) {
  return ::SetUnitParam(library_, wall, unit, option.first, option.second, results);
}
