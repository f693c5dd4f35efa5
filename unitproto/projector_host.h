#pragma once
// What a protocol object asks of the library that holds it: the library settings (read at each use, so a
// configuration change applies at once), the calling thread's pauses, the model table's look-ups, the LCD
// channel writers and the folder of the channel-property templates. The library registers its own host with each object; tests pass one that records pauses
// instead of sleeping.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class IQebChannelWriters;

class IProjectorHost {
 public:
  virtual ~IProjectorHost() = default;
  // The setting's text; nullopt when the configuration has none.
  virtual std::optional<std::string> FindSetting(std::string_view key) const = 0;
  // Blocks the calling thread for the duration (sleeps).
  virtual void Pause(std::chrono::milliseconds duration) const;
  // The model of an LCD model code: the first model-table row, in ascending order of model name, whose type
  // is exactly "LCD" and whose protocol value is the code. nullopt when none (and in hosts without a table).
  virtual std::optional<std::string> FindLcdModelByCode(std::int32_t code) const;
  // The protocol value of the model-table row of that model, whatever its type; nullopt without such a row.
  virtual std::optional<std::int32_t> FindModelProtocolValue(std::string_view model) const;
  // What turns an LCD unit's channel values into documents and lists and parameter lists into set packets;
  // nullptr while the library has none, and the LCD channel operations that need it then fail.
  virtual const IQebChannelWriters* QebChannelWriters() const;
  // The folder of the channel-property templates; empty (file names alone) in hosts without one.
  virtual std::filesystem::path ChannelTemplateFolder() const;
};

// No settings; pauses sleep. Objects use it until the library gives them its own.
const IProjectorHost& DefaultProjectorHost();
