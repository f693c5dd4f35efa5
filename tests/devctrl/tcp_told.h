#pragma once
// A command sent to a TCP matrix link, and what the link told of it.
#include <memory>
#include <optional>
#include <string>

#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"

namespace devctrl_test {

// What a command was told: nothing yet, sent or not.
using TOLD = std::shared_ptr<std::optional<bool>>;

inline TOLD Send(CTCP& port, const std::string& command) {
  auto told = std::make_shared<std::optional<bool>>();
  port.Send(CommandBytes(command), [told](bool sent) { *told = sent; });
  return told;
}

}  // namespace devctrl_test
