#pragma once
// The records that the library engine hands to the protocol objects and gets back: unit lists, replies,
// per-unit results and the per-unit window record.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/cube_records.h"
#include "core/result_pair.h"
#include "unitproto/cube_bytes.h"

// Unit addresses that one request addresses together (third-generation units; the other lines ignore it).
using CUBE_UNIT_LIST = std::vector<std::uint16_t>;
// The 16-byte replies of one exchange, in order.
using CUBE_REPLY_LIST = std::vector<CUBE_BYTES>;
// The reply of each extra query, by its key.
using CUBE_KEY_REPLY_MAP = std::map<std::string, CUBE_BYTES>;
// Controller-service reply items by unit address, and what each came to.
using CUBE_UNIT_REPLY_MAP = std::map<std::uint16_t, CUBE_BYTES>;
using CUBE_UNIT_RESULT_MAP = std::map<std::uint16_t, RESULT_PAIR>;
// Reply items of a batch frame by item key, each with the message code of its request.
struct CUBE_BATCH_REPLY {
  std::uint16_t messageCode = 0;
  CUBE_BYTES reply;
};
using CUBE_BATCH_REPLY_MAP = std::map<std::uint32_t, CUBE_BATCH_REPLY>;
struct CUBE_BATCH_RESULT {
  std::uint16_t messageCode = 0;
  RESULT_PAIR result;
};
using CUBE_BATCH_RESULT_MAP = std::map<std::uint32_t, CUBE_BATCH_RESULT>;
// Parameter id -> value text, for the group setters.
using CUBE_PARAM_VALUES = std::map<std::int32_t, std::string>;
// Loop input number (0x80 and above) -> the real input it stands for; input number -> input kind.
using CUBE_LOOP_INPUT_MAP = std::map<std::int32_t, std::int32_t>;
using CUBE_INPUT_KIND_MAP = std::map<std::int32_t, std::int32_t>;

// The window as one unit command places it: built by the engine for the unit that sends the command.
struct CUBE_UNIT_WND_PARAM {
  std::int32_t windowId = 0;
  std::int32_t inputNumber = 255;  // the unit's input (255 before it is known)
  // Third generation: left, top, width, height in the unit's pixels. 08LCD: extent 1 the rows and extent 2
  // the columns the window's block spans.
  std::int32_t extent1 = 0;
  std::int32_t extent2 = 0;
  std::int32_t extent3 = 0;
  std::int32_t extent4 = 0;
  std::int32_t style = cube_style::kNone;
  std::uint8_t flag = 0;
  std::int32_t resolution = 0;
};

// Link kinds of a unit, as its control URL names its service.
namespace unit_link {
inline constexpr std::int32_t kControllerService = 0;
inline constexpr std::int32_t kSerialService = 1;
}  // namespace unit_link
