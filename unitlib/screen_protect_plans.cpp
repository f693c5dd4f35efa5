/*
 * Converts screen-protection plans between XML and a table keyed by wall id, and turns plans into
 * timed actions. Text and file input both pass through ReadPlans, and text and file output both
 * through PlansDocument, so the two forms share one layout. Changing a plan leaves the action list
 * as it was until RebuildScreenProtectActions runs. Show-mode plans are not stored:
 * ExecAutoShowMode parses them, builds its actions and lets them go.
 */
#include "unitlib/screen_protect_plans.h"

#include <charconv>
#include <optional>

#include "core/xml_archive.h"
#include "core/xml_fields.h"

namespace {

constexpr const char* kPlansElement = "AutoScreenProtects";

void ReadPlan(const XML_ARCHIVE& item, AUTO_SCREEN_PROTECT& plan) {
  // A default plan already holds the start times 0 and 21600; without clearing, they could survive
  // into a plan whose XML lists others.
  plan.startTimes.clear();
  plan.cubeindex.clear();
  plan.wallid = XmlElementText(XmlGetOrAddChild(item.node, "wallid"));
  XmlReadBoolStream(item, MakeXmlField("forbid", plan.forbid));
  XmlReadNumberSet(item, MakeXmlField("startTimes", plan.startTimes));
  XmlReadInt(item, MakeXmlField("runMode", plan.runMode));
  XmlReadInt(item, MakeXmlField("protectMode", plan.protectMode));
  XmlReadUInt(item, MakeXmlField("runTime", plan.runTime));
  XmlReadUInt(item, MakeXmlField("advanceNofiyTime", plan.advanceNofiyTime));
  XmlReadNumberSet(item, MakeXmlField("cubeindex", plan.cubeindex));
}

void WritePlan(const XML_ARCHIVE& item, const AUTO_SCREEN_PROTECT& plan) {
  XmlWriteTextField(item, MakeXmlField("wallid", plan.wallid));
  XmlWriteBoolStream(item, MakeXmlField("forbid", plan.forbid));
  XmlWriteNumberSet(item, MakeXmlField("startTimes", plan.startTimes));
  XmlWriteInt(item, MakeXmlField("runMode", plan.runMode));
  XmlWriteInt(item, MakeXmlField("protectMode", plan.protectMode));
  XmlWriteUInt(item, MakeXmlField("runTime", plan.runTime));
  XmlWriteUInt(item, MakeXmlField("advanceNofiyTime", plan.advanceNofiyTime));
  XmlWriteNumberSet(item, MakeXmlField("cubeindex", plan.cubeindex));
}

SCREEN_PROTECT_TABLE ReadPlans(const XML_ARCHIVE& root) {
  SCREEN_PROTECT_TABLE plans;
  if (!root.node) return plans;
  std::vector<AUTO_SCREEN_PROTECT> read;
  XmlReadList(root, MakeXmlField(kPlansElement, read), ReadPlan);
  // A plan must name its wall: an element without one (or a stray element counted as a plan) is dropped.
  for (AUTO_SCREEN_PROTECT& plan : read) {
    // try_emplace leaves a later plan of the same wall id unused. The key is copied from wallid
    // before the plan, wallid included, is moved into the new entry.
    if (!plan.wallid.empty()) plans.try_emplace(plan.wallid, std::move(plan));
  }
  return plans;
}

XML_ARCHIVE PlansDocument(const SCREEN_PROTECT_TABLE& plans, const std::function<bool(const std::string&)>& keep) {
  XML_ARCHIVE root("VResource");
  std::vector<const AUTO_SCREEN_PROTECT*> kept;
  for (const auto& [wallId, plan] : plans) {
    // An empty keep function accepts every plan; SavePlans relies on this to write the whole
    // table.
    if (!keep || keep(wallId)) kept.push_back(&plan);
  }
  XmlWriteList(root, MakeXmlField(kPlansElement, kept),
               [](const XML_ARCHIVE& item, const AUTO_SCREEN_PROTECT* plan) { WritePlan(item, *plan); });
  return root;
}

// Leading white space, then decimal digits; the rest is ignored.
std::optional<std::uint64_t> ParseUInt64(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r'))) {
    text.remove_prefix(1);
  }
  // from_chars takes no plus sign, so one is removed here. " +42abc" gives 42, while "-5", an
  // empty text or a number too large for 64 bits gives no value.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

void ReadShowModePlan(const XML_ARCHIVE& item, SHOW_MODE_PLAN& plan) {
  plan.id = item.node.attribute("id").value();
  plan.name = item.node.attribute("name").value();
  XmlVisitItems(XML_ARCHIVE(item, XmlGetOrAddChild(item.node, "times")), [&](const XML_ARCHIVE& time) {
    if (auto value = ParseUInt64(time.node.attribute("value").value())) plan.times.insert(*value);
    return true;
  });
}

}  // namespace

SCREEN_PROTECT_TABLE ReadScreenProtectPlans(std::string_view text) {
  XML_ARCHIVE root;
  XmlGetVersion(root, text);
  return ReadPlans(root);
}

std::string ScreenProtectPlansText(const SCREEN_PROTECT_TABLE& plans,
                                   const std::function<bool(const std::string&)>& keep) {
  return XmlArchiveToText(PlansDocument(plans, keep));
}

std::vector<SHOW_MODE_PLAN> ReadShowModePlans(std::string_view text) {
  XML_ARCHIVE root;
  XmlGetVersion(root, text);
  std::vector<SHOW_MODE_PLAN> plans;
  if (root.node) XmlReadList(root, MakeXmlField("data", plans), ReadShowModePlan);
  return plans;
}

std::int32_t AdvanceNoticeSecond(std::uint32_t startTime, std::uint32_t advance) {
  // Within the day also when the advance is longer than a day.
  const std::int64_t second = std::int64_t{startTime % kSecondsPerDay} - std::int64_t{advance % kSecondsPerDay};
  // Both values were reduced first, so the difference lies between -86399 and 86399 and adding one
  // day is enough. Start 0 with advance 600 gives -600, which becomes 85800, ten minutes before
  // midnight.
  return static_cast<std::int32_t>(second < 0 ? second + kSecondsPerDay : second);
}

AUTO_SCREEN_PROTECT& CScreenProtectSchedules::GetOrAddPlan(const std::string& wallId) {
  auto [entry, added] = plans_.try_emplace(wallId);
  // The plan's own id must equal its key, since WritePlan saves wallid and ReadPlans rebuilds the
  // key from it.
  if (added) entry->second.wallid = wallId;
  return entry->second;
}

std::string CScreenProtectSchedules::PlansText(const std::function<bool(const std::string&)>& registered) const {
  return ScreenProtectPlansText(plans_, registered);
}

void CScreenProtectSchedules::MergePlansText(std::string_view text) {
  // Assigning into the existing entry keeps its address, so pointers to a wall's plan stay valid
  // and see the new values.
  for (auto& [wallId, plan] : ReadScreenProtectPlans(text)) GetOrAddPlan(wallId) = plan;
}

void CScreenProtectSchedules::LoadPlans(const std::filesystem::path& file) {
  XML_ARCHIVE root;
  if (!XmlLoadFile(file, root)) return;
  for (auto& [wallId, plan] : ReadPlans(root)) plans_.try_emplace(wallId, std::move(plan));
}

bool CScreenProtectSchedules::SavePlans(const std::filesystem::path& file) const {
  return XmlSaveFile(PlansDocument(plans_, nullptr), file);
}

void CScreenProtectSchedules::RebuildScreenProtectActions() {
  screenProtectActions_.clear();
  for (const auto& [wallId, plan] : plans_) {
    if (plan.forbid) continue;
    for (std::uint32_t start : plan.startTimes) {
      // The action is set for the advance notice, not the start, because the worker sends the
      // notice first and then waits out the advance. Start times 0 and 21600 with advance 600 give
      // actions at 85800 and 21000.
      screenProtectActions_.push_back(
          std::make_unique<ScreenProtect>(AdvanceNoticeSecond(start, plan.advanceNofiyTime), wallId, host_));
    }
  }
}

void CScreenProtectSchedules::ExecAutoShowMode(std::string_view text) {
  const std::vector<SHOW_MODE_PLAN> plans = ReadShowModePlans(text);
  std::map<std::uint64_t, const SHOW_MODE_PLAN*> byTime;
  for (const SHOW_MODE_PLAN& plan : plans) {
    // byTime points into plans, which must stay unchanged until the actions are built. If the
    // first plan has times 100 and 200 and the second has 200, the first keeps only 100.
    for (std::uint64_t time : plan.times) byTime[time] = &plan;
  }
  showModeActions_.clear();
  for (const auto& [time, plan] : byTime) {
    showModeActions_.push_back(std::make_unique<AutoShowMode>(static_cast<std::int32_t>(time), plan->id, host_));
  }
}

void CScreenProtectSchedules::Clear() {
  screenProtectActions_.clear();
  showModeActions_.clear();
  plans_.clear();
}
