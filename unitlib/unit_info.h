#pragma once
// Asking display units for the value of a named setting, one unit by name or every unit of a wall, with each
// answer filed under the answering unit's cell key ("rr-cc"); and filling a unit's information keys from its
// own cache before asking it.
#include <map>
#include <string>
#include <vector>

#include "unitlib/cube_wall.h"

class CCubeLibrary;

// Replies a serial unit sends to a query: none from the 08LCD models, one from every other.
std::uint8_t ExpectedReplyCount(std::string_view model);

// {0x1012, 0x30001} for a key that is neither a parameter name nor "ZUK3_SynchronizeMode" (which answers the
// wall's synchronisation cell without asking a unit); {0x100c, 0x30001} for a named unit the wall lacks; for a
// named unit whose request cannot be built or exchanged, that result (also in its item). Otherwise
// {0, 0x30001}: each asked unit's status is in its item (operation name the key), its answer in
// request.answers, and the further keys its reply volunteered in further. An empty name asks every unit.
RESULT_PAIR QueryUnitInfo(CCubeLibrary& library, CUBE_WALL& wall, CUBE_INFO_REQUEST& request,
                          const std::string& unitName, RESULT_LIST& results, std::vector<CUBE_INFO_REQUEST>& further);

// Each key gets the unit's cached information when it has some, else the unit's answer. Stops at the first
// query that fails (its result) or gives no answer ({2, 0x30001}); values found before stay.
RESULT_PAIR GetUnitInfoValues(CCubeLibrary& library, const CProjector& unit, CUBE_WALL& wall,
                              std::map<std::string, std::string>& keys);
