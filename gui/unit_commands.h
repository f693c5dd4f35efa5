#pragma once
// How the unit dialogs and the main frame's power commands reach the display units: every change leaves as
// one named parameter {key, value} for the wall and unit chosen as the target, through the display-unit
// library; consecutive parameters of one action are paced.
#include <cstdint>
#include <optional>
#include <string>

#include "core/cube_records.h"
#include "gui/view_services.h"

class CUnitCommandSender {
 public:
  // Pause after each parameter of one action but the last.
  static constexpr std::uint32_t kParamPauseMs = 100;
  // Pause after the infrared-address command that goes ahead of a caption parameter.
  static constexpr std::uint32_t kInfraredPauseMs = 30;

  CUnitCommandSender(IUnitLibrary& library, ISleeper& sleeper) : library_(library), sleeper_(sleeper) {}

  // The wall addressed: its OID, the name under which the library knows it.
  void SetTargetWall(std::string wallOid) { targetWall_ = std::move(wallOid); }
  const std::string& TargetWall() const { return targetWall_; }
  // The unit addressed: a unit's OID, or empty for every unit of the wall.
  void SetTargetUnit(std::string unitOid) { targetUnit_ = std::move(unitOid); }
  // No unit addressed: sends go nowhere until a unit (or every unit) is chosen again.
  void ClearTargetUnit() { targetUnit_.reset(); }
  const std::optional<std::string>& TargetUnit() const { return targetUnit_; }

  // One parameter to the target; nothing while offline debugging is on or no unit is addressed. The
  // library's answer is not looked at.
  void SendUnitParam(const std::string& key, const std::string& value);
  // A unit command of the library's command-name table.
  void SendOsdCommand(const std::string& name) { SendUnitParam("OSDMENU", name); }
  // The parameters of one action in order, with a pause after each but the last.
  void SendUnitParams(const CUBE_TEXT_PAIR_LIST& params);
  void Pause(std::uint32_t milliseconds) { sleeper_.SleepMs(milliseconds); }

 private:
  IUnitLibrary& library_;
  ISleeper& sleeper_;
  std::string targetWall_;
  std::optional<std::string> targetUnit_ = std::string();
};

// The decimal form of a number: an optional "-" and the digits, no grouping or padding.
void IntToWString(std::string& text, std::int32_t value);
