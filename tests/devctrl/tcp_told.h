#pragma once
// A command sent to a TCP matrix link, and what the link told of it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "devctrl/tcp_port.h"
#include "platform/device_action.h"
#include "devctrl_fixtures.h"

namespace devctrl_test {

// What a command was told: nothing yet, sent or not.
using TOLD = std::shared_ptr<std::optional<bool>>;

inline TOLD Send(CTCP& port, const std::string& command) {
  auto told = std::make_shared<std::optional<bool>>();
  port.Send(CommandBytes(command), [told](bool sent) { *told = sent; });
  return told;
}

// Sends one command as a switch does: counted with the action's commands, and counted not sent when told so.
inline TOLD SendCounted(CTCP& port, const std::string& command) {
  const std::uint64_t action = platform::DeviceAction::Current()->Id();
  port.CountCommands(action, 1);
  auto told = std::make_shared<std::optional<bool>>();
  port.Send(CommandBytes(command), [told, &port, action](bool sent) {
    *told = sent;
    if (!sent) port.CountNotSent(action, 1);
  });
  return told;
}

}  // namespace devctrl_test
