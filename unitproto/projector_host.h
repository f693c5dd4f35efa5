#pragma once
// What a protocol object asks of the library that holds it: the library settings (read at each use, so a
// configuration change applies at once) and the calling thread's pauses. The library registers its own host
// with each object; tests pass one that records pauses instead of sleeping.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class IProjectorHost {
 public:
  virtual ~IProjectorHost() = default;
  // The setting's text; nullopt when the configuration has none.
  virtual std::optional<std::string> FindSetting(std::string_view key) const = 0;
  // Blocks the calling thread for the duration (sleeps).
  virtual void Pause(std::chrono::milliseconds duration) const;
};

// No settings; pauses sleep. Objects use it until the library gives them its own.
const IProjectorHost& DefaultProjectorHost();
