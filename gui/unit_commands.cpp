#include "gui/unit_commands.h"

#include <charconv>

#include "platform/device_action.h"

void CUnitCommandSender::SendUnitParam(const std::string& key, const std::string& value) {
  if (library_.IsOfflineDebug() || !targetUnit_) return;
  // A dialog's command is an operator action: a unit line that stalls is waited for once in it.
  const platform::DeviceAction action;
  const CUBE_TEXT_PAIR_LIST options{{key, value}};
  RESULT_LIST results;
  library_.SetUnitOptions(targetWall_, *targetUnit_, options, results);
}

void CUnitCommandSender::SendUnitParams(const CUBE_TEXT_PAIR_LIST& params) {
  const platform::DeviceAction action;
  for (std::size_t i = 0; i < params.size(); ++i) {
    SendUnitParam(params[i].first, params[i].second);
    if (i + 1 < params.size()) Pause(kParamPauseMs);
  }
}

void IntToWString(std::string& text, std::int32_t value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.assign(digits, end);
}
