#pragma once
// The library's channel-parameter operations on one unit of a wall: read an input's parameters as values
// or as channel-property text, load or set them, describe a unit's inputs and outputs, and say which
// resolution class an input needs. The unit's protocol object builds and reads the bytes; these operations
// choose the exchanges (10 s each, no retry), the channel and window of the caller's channel kind, and the
// results. Every operation holds the wall's unit lock.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "unitlib/cube_wall.h"
#include "unitlib/name_tables.h"

class CCubeLibrary;

// What the operations need of the library: its model table (which serial units are LCD units) and the
// look-up of a unit's information keys, from its cache or by asking it.
struct CHANNEL_PARAM_CONTEXT {
  const CUBE_MODEL_TABLE& models;
  std::function<RESULT_PAIR(const CProjector& unit, CUBE_WALL& wall, std::map<std::string, std::string>& keys)>
      unitInfo;
};
CHANNEL_PARAM_CONTEXT LibraryChannelContext(CCubeLibrary& library);

// A third-generation unit's (channel, window) of a channel kind; (255, 0) for a kind without one.
std::pair<std::int32_t, std::int32_t> Zuk3ChannelOfKind(std::int32_t kind);

// {0x100c} no unit there; {0x102b} a serial unit builds no query; {0x1018} an unreadable controller-service
// reply; {0x1017} the unit cannot turn the replies into values or text. Exchange and reply-check failures
// pass through. detail receives the unit's name.
RESULT_PAIR WallGetChannelParam(const CHANNEL_PARAM_CONTEXT& context, CUBE_WALL& wall, CUBE_POSITION position,
                                std::int32_t kind, int propertyFlag, std::string& detail, CUBE_TEXT_PAIR_LIST& values,
                                std::string& propertyText);
// Queued in the calling thread's batch when it has one. Sent at once, a serial unit's packets go one by one,
// each exchange's result in a nested item of item ("LoadChannelParam"), and the call answers {0, 0x30001}
// whatever they were; a third-generation unit answers its reply's status. {0x102b}/{0x1023} the unit builds
// no load; {0x102d} a serial load that is not whole 16-byte packets.
RESULT_PAIR WallLoadChannelParam(const CHANNEL_PARAM_CONTEXT& context, const CUBE_TEXT_PAIR_LIST& params,
                                 CUBE_POSITION position, CUBE_WALL& wall, std::int32_t kind, RESULT_ITEM& item);
// Sent at once: a serial unit other than an LCD unit loads the list (never batched, since nobody would see the
// batch's outcome). {0x102c} the unit builds no set packet.
RESULT_PAIR WallSetChannelParam(const CHANNEL_PARAM_CONTEXT& context, CUBE_POSITION position,
                                const CUBE_TEXT_PAIR_LIST& params, CUBE_WALL& wall, std::int32_t kind,
                                std::string& detail);
// The fixed inputs and outputs of the 08LCD models "T-707" and "T-702"; other units leave info untouched.
RESULT_PAIR WallGetChannelProperty(CUBE_WALL& wall, CUBE_POSITION position, CUBE_CHANNEL_PROPERTY_INFO& info);
RESULT_PAIR WallGetResolutionInfo(const CHANNEL_PARAM_CONTEXT& context, CUBE_POSITION position,
                                  SIGNAL_RESOLUTION_INFO& info, CUBE_WALL& wall, bool libraryFlag,
                                  std::int32_t inputType);
// Appends the parameter names in the table's order.
RESULT_PAIR ListParameterNames(const CCubeLibrary& library, std::vector<std::string>& names);
