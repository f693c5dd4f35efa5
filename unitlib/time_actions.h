#pragma once
// Timed actions built from the screen-protection plans and the automatic show mode. The library builds and
// empties the lists; running an action is left to a scheduler (none exists yet), which reads each action's
// time and calls Run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What running an action does, served by the library.
class ITimeActionHost {
 public:
  virtual ~ITimeActionHost() = default;
  // Starts the screen-protection worker of the wall when it is registered.
  virtual void RunScreenProtect(const std::string& wallId) = 0;
  // Loads the show mode's parameter group on every registered wall that has LCD units.
  virtual void RunAutoShowMode(const std::string& showModeId) = 0;
};

class TimeAction {
 public:
  explicit TimeAction(std::int32_t timeValue) : time(timeValue) {}
  virtual ~TimeAction() = default;
  virtual void Run() {}

  std::int32_t time = 0;
};

// time: the second of the day at which the advance notice is due.
class ScreenProtect : public TimeAction {
 public:
  ScreenProtect(std::int32_t second, std::string wall, ITimeActionHost& host)
      : TimeAction(second), wallId(std::move(wall)), host_(host) {}
  void Run() override { host_.RunScreenProtect(wallId); }

  std::string wallId;

 private:
  ITimeActionHost& host_;
};

// time: the low 32 bits of the show-mode time.
class AutoShowMode : public TimeAction {
 public:
  AutoShowMode(std::int32_t timeValue, std::string id, ITimeActionHost& host)
      : TimeAction(timeValue), showModeId(std::move(id)), host_(host) {}
  void Run() override { host_.RunAutoShowMode(showModeId); }

  std::string showModeId;

 private:
  ITimeActionHost& host_;
};

using TIME_ACTION_LIST = std::vector<std::unique_ptr<TimeAction>>;
