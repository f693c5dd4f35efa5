#pragma once
// Screen-protection plans, one per wall (when and how a wall's LCD units run their anti-aging program), and
// the automatic show mode (LCD parameter groups loaded on every wall at given times). Plans persist in
// "AutoScreenProtects.xml" in the configuration folder and are exchanged with the host as XML text. From both
// schedules the timed actions are built. No lock of its own: the library holds its wall-table lock around
// every use.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "unitlib/time_actions.h"

inline constexpr const char* kScreenProtectFile = "AutoScreenProtects.xml";
inline constexpr std::uint32_t kSecondsPerDay = 86400;

// The plan of one wall; the defaults are those of a plan made for a newly registered wall.
struct AUTO_SCREEN_PROTECT {
  std::string wallid;
  bool forbid = true;  // switched off: no actions
  std::set<std::uint32_t> startTimes{0, 21600};  // seconds of the day, used modulo 86400
  std::int32_t runMode = 1;      // 1 OSD, any other SIGNAL
  std::int32_t protectMode = 1;  // 1 every LCD unit at once, any other one after another
  std::uint32_t runTime = 60;    // seconds of one run
  std::uint32_t advanceNofiyTime = 600;  // seconds between the advance notice and the start
  std::set<std::uint32_t> cubeindex;     // 1-based positions among the wall's LCD units; empty: all

  friend bool operator==(const AUTO_SCREEN_PROTECT&, const AUTO_SCREEN_PROTECT&) = default;
};

// Keyed by wall id; a plan keeps its place in memory while it is in the table.
using SCREEN_PROTECT_TABLE = std::map<std::string, AUTO_SCREEN_PROTECT>;

struct SHOW_MODE_PLAN {
  std::string id;
  std::string name;
  std::set<std::uint64_t> times;
};

// The plans of an XML text or file, the first of each wall id winning; plans without a wall id are dropped.
SCREEN_PROTECT_TABLE ReadScreenProtectPlans(std::string_view text);
// The document of the plans that keep() accepts, in wall-id order; printed raw without declaration.
std::string ScreenProtectPlansText(const SCREEN_PROTECT_TABLE& plans,
                                   const std::function<bool(const std::string&)>& keep);
// The show-mode plans of an XML text, in document order.
std::vector<SHOW_MODE_PLAN> ReadShowModePlans(std::string_view text);
// The second of the day of a plan's advance notice for a start time.
std::int32_t AdvanceNoticeSecond(std::uint32_t startTime, std::uint32_t advance);

class CScreenProtectSchedules {
 public:
  explicit CScreenProtectSchedules(ITimeActionHost& host) : host_(host) {}

  // The table's plan for the wall, made with the defaults when missing.
  AUTO_SCREEN_PROTECT& GetOrAddPlan(const std::string& wallId);
  const SCREEN_PROTECT_TABLE& Plans() const { return plans_; }

  // The plans of registered walls as XML text; the table keeps the others.
  std::string PlansText(const std::function<bool(const std::string&)>& registered) const;
  // Copies every plan of the text into the table's plan of its wall (made when missing); other plans stay.
  void MergePlansText(std::string_view text);
  // Adds the file's plans for walls that have none in the table; a missing or unreadable file adds nothing.
  void LoadPlans(const std::filesystem::path& file);
  // Replaces the file with the whole table; false (file untouched) when it cannot be written.
  bool SavePlans(const std::filesystem::path& file) const;

  // Rebuilds the screen-protection actions: one per start time of each plan that is not forbidden.
  void RebuildScreenProtectActions();
  void ClearScreenProtectActions() { screenProtectActions_.clear(); }
  // Rebuilds the show-mode actions from a show-mode text: one per distinct time, the later plan winning.
  void ExecAutoShowMode(std::string_view text);
  // Forgets every plan and action (walls must not hold plans then).
  void Clear();

  const TIME_ACTION_LIST& ScreenProtectActions() const { return screenProtectActions_; }
  const TIME_ACTION_LIST& ShowModeActions() const { return showModeActions_; }

 private:
  ITimeActionHost& host_;
  SCREEN_PROTECT_TABLE plans_;
  TIME_ACTION_LIST screenProtectActions_;
  TIME_ACTION_LIST showModeActions_;
};
