/*
 * Keeps the processor boards in step with the device records and hands each new or changed access
 * string to the processor manager. Init registers the observers; their handlers pick out the board
 * models and compare what they derive from a record with the entry in boards_. Boards deleted or
 * given another channel count are collected under lock_, and the walls are told after its release.
 * The wall pointers have a lock of their own, which this code never takes while holding lock_.
 */
#include "devctrl/board_manager.h"

#include <sstream>

#include "core/device_records.h"
#include "core/string_utils.h"
#include "core/resource_delegate.h"
#include "core/type_codes.h"
#include "core/url_utils.h"
#include "devctrl/processor_mgr.h"
#include "platform/text.h"
#include "server/resource_mgr.h"

namespace {

constexpr std::uint32_t kDefaultInputs = 0xF;  // inputs 1 to 4
constexpr std::int32_t kDefaultChannelCount = 4;

// Treats an empty value like a missing key. The pointer leads into the record's own map and is
// valid only while that entry stays.
const std::string* NonEmptyExtra(const LORQ_DEVICE_RESOURCE& device, const char* key) {
  const auto found = device.extra.find(key);
  return found == device.extra.end() || found->second.empty() ? nullptr : &found->second;
}

// Listed inputs are added to the default four, never replacing them: "5,9" gives 0x11F. Numbers
// outside 1 to 16 are ignored.
std::uint32_t ListedInputs(const std::string& list) {
  std::uint32_t mask = kDefaultInputs;
  for (const std::string& piece : SplitNonEmpty(list, ',')) {
    const std::int32_t input = ParseLeadingInt(piece);
    if (input >= 1 && input <= 16) mask |= 1u << (input - 1);
  }
  return mask;
}

bool IsBoard(const BASE_DEVICE_RESOURCE& device) { return platform::EqualsNoCase(device.model, kProcessorBoardModel); }

}  // namespace

void BuildChannelUrl(const LORQ_DEVICE_RESOURCE& device, std::string& access, std::int32_t& channelCount) {
  channelCount = kDefaultChannelCount;
  std::ostringstream text;
  if (device.type == restype::kDvs) {
    text << device.model << "://";
    if (const std::string* url = NonEmptyExtra(device, "url")) {
      std::string host;
      GetUrlHost(*url, host);
      text << host;
    }
  } else {
    text << device.ctrlstring;
  }
  // Without this entry the access ends after its base and the count stays at four. With "9" and
  // the inputs "5,9" the suffix is "/row-screen=3&column-screen=3&channel=287", 287 being 0x11F.
  if (const std::string* screens = NonEmptyExtra(device, "N-Screen")) {
    const std::int32_t count = ParseLeadingInt(*screens);
    std::uint32_t mask = kDefaultInputs;
    if (const std::string* inputs = NonEmptyExtra(device, "list-inport")) mask = ListedInputs(*inputs);
    int grid = 2;
    if (count == 1) {
      grid = 1;
      mask &= 0x1;
      channelCount = 1;
    } else if (count == 9) {
      grid = 3;
      mask &= 0x1FF;
      channelCount = 9;
    } else {
      // Any count other than 1 or 9 lands here, and since the mask always holds the default bits
      // the result is 15 whatever was listed.
      mask &= kDefaultInputs;
      channelCount = 4;
    }
    text << "/row-screen=" << grid << "&column-screen=" << grid << "&channel=" << mask;
  }
  access = text.str();
}

CZavQTX5000Mgr::CZavQTX5000Mgr() : CZavQTX5000Mgr(CLORQResourceMgr::Instance(), nullptr) {}

CZavQTX5000Mgr::CZavQTX5000Mgr(CLORQResourceMgr& resources, CProcessorMgr* processors)
    : resources_(resources), processors_(processors) {}

RESULT_PAIR CZavQTX5000Mgr::Init() {
  using Delegate = RESOURCEDELEGATE<CZavQTX5000Mgr>;
  // Additions and modifications share a handler, which tells them apart by looking in boards_. The
  // delegates are built on this object, so it must outlive their use.
  for (const std::int32_t type : {restype::kDvs, restype::kMDevice}) {
    resources_.AddAddObserver(type, std::make_unique<Delegate>(this, &CZavQTX5000Mgr::OnResourcesModified));
    resources_.AddModifyObserver(type, std::make_unique<Delegate>(this, &CZavQTX5000Mgr::OnResourcesModified));
    resources_.AddDeleteObserver(type, std::make_unique<Delegate>(this, &CZavQTX5000Mgr::OnResourcesDeleted));
  }
  return {0, 0};
}

// The shared instance is looked up at each use, not in the constructor, when no manager was passed
// in.
CProcessorMgr& CZavQTX5000Mgr::Processors() { return processors_ ? *processors_ : CProcessorMgr::Instance(); }

void CZavQTX5000Mgr::SetDeviceWalls(IDeviceWndCloser* multiDeviceWall, IDeviceWndCloser* previewWall) {
  std::lock_guard lock(wallsLock_);
  multiDeviceWall_ = multiDeviceWall;
  previewWall_ = previewWall;
}

void CZavQTX5000Mgr::OnResourcesModified(const LORQ_RESOURCE_LIST& resources) {
  std::set<std::string> changed;
  {
    std::lock_guard lock(lock_);
    for (const LORQ_RESOURCE_PTR& record : resources) {
      const auto device = RecordCast<LORQ_DEVICE_RESOURCE>(record);
      if (!device || !IsBoard(*device)) continue;
      BOARD board;
      BuildChannelUrl(*device, board.access, board.channelCount);
      const auto found = boards_.find(device->oid);
      // A record whose access is unchanged apart from case is left alone, so edits to its other
      // members do not reach the processor manager.
      if (found != boards_.end() && platform::EqualsNoCase(found->second.access, board.access)) continue;
      // Needs the old entry, so it must come before the assignment below. A board seen for the
      // first time is not reported to the walls.
      if (found != boards_.end() && found->second.channelCount != board.channelCount) changed.insert(device->oid);
      Processors().AddProcessor(device->model, device->oid, board.access);
      boards_[device->oid] = board;
    }
  }
  // Called after lock_ is released, so that a wall may call Boards() in turn. The set may be
  // empty.
  NotifyWalls(changed);
}

void CZavQTX5000Mgr::OnResourcesDeleted(const LORQ_RESOURCE_LIST& resources) {
  std::set<std::string> changed;
  {
    std::lock_guard lock(lock_);
    for (const LORQ_RESOURCE_PTR& record : resources) {
      const auto device = RecordCast<BASE_DEVICE_RESOURCE>(record);
      if (!device || !IsBoard(*device)) continue;
      // Done without looking in boards_, so even a board not held there is removed and reported.
      Processors().RemoveProcessor(device->oid);
      boards_.erase(device->oid);
      changed.insert(device->oid);
    }
  }
  NotifyWalls(changed);
}

void CZavQTX5000Mgr::NotifyWalls(const std::set<std::string>& oids) {
  IDeviceWndCloser* multiDeviceWall = nullptr;
  IDeviceWndCloser* previewWall = nullptr;
  {
    // The pointers are copied so that the walls are called without the lock. A wall being replaced
    // can still receive this call and must live until it returns.
    std::lock_guard lock(wallsLock_);
    multiDeviceWall = multiDeviceWall_;
    previewWall = previewWall_;
  }
  if (multiDeviceWall) multiDeviceWall->CloseDeviceWnds(oids);
  if (previewWall) previewWall->CloseDeviceWnds(oids);
}

// Returns a copy, which later record changes do not touch.
std::map<std::string, CZavQTX5000Mgr::BOARD> CZavQTX5000Mgr::Boards() const {
  std::lock_guard lock(lock_);
  return boards_;
}
