#pragma once
// Helpers of the protocol tests: bytes from hex text, protocol objects at a wall position, and a host that
// records pauses instead of sleeping.
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "unitproto/cube_bytes.h"
#include "unitproto/projector.h"
#include "unitproto/projector_host.h"

namespace unit_test {

// "AA 88 08" -> {0xAA, 0x88, 0x08}; spaces and "|" separate bytes.
inline CUBE_BYTES Hex(const std::string& text) {
  CUBE_BYTES bytes;
  std::string clean;
  for (char c : text) clean += c == '|' ? ' ' : c;
  std::istringstream in(clean);
  std::string byte;
  while (in >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return bytes;
}

inline PROJECTOR_ARGS At(int row, int column, std::string model = "ZUK-R2", std::string name = "unit") {
  PROJECTOR_ARGS args;
  args.name = std::move(name);
  args.row = row;
  args.column = column;
  args.model = std::move(model);
  return args;
}

class RecordingHost final : public IProjectorHost {
 public:
  std::optional<std::string> FindSetting(std::string_view key) const override {
    const auto found = settings.find(std::string(key));
    if (found == settings.end()) return std::nullopt;
    return found->second;
  }
  void Pause(std::chrono::milliseconds duration) const override { pauses.push_back(duration); }

  std::map<std::string, std::string> settings;
  mutable std::vector<std::chrono::milliseconds> pauses;
};

}  // namespace unit_test
