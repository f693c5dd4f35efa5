/*
 * Gathers the windows of the walls into a scene and saves it as XML, and puts a held scene back on
 * the walls once the last pending processor has reported. Saving and reporting take the same lock,
 * and the disabled state stops both the saving and the re-applying.
 */
#include "wall/snapshot_mgr.h"

#include <shared_mutex>

#include "core/record_xml.h"
#include "core/type_codes.h"
#include "core/xml_archive.h"
#include "server/req_dispatcher.h"
#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/wall_modes.h"

CLORQSnapshotMgr::CLORQSnapshotMgr() : CLORQSnapshotMgr(CMultiWall::Instance()) {}

CLORQSnapshotMgr::CLORQSnapshotMgr(CMultiWall& walls) : walls_(walls) {}

CLORQSnapshotMgr::~CLORQSnapshotMgr() = default;

void CLORQSnapshotMgr::TakeSnapshot() {
  if (state_ == kDisabled) return;
  std::lock_guard guard(lock_);
  MODE_RESOURCE scene;
  walls_.CollectAllWallWindows(scene);
  MODE_SUBWALL_ITEM& mdevices = scene.slavemode.emplace_back();
  {
    CWallWndMgr& list = walls_.MDeviceWall().WndMgr();
    // The shared lock covers only the copying of the window list and is released before the file
    // is written.
    std::shared_lock read(list);
    for (const auto& window : list.Windows()) {
      if (window->type == wndtype::kDap || window->type == wndtype::kDvp) continue;
      mdevices.window.push_back(ModeWindowOf(*window));
    }
  }
  if (snapshotPath_.empty()) return;
  XML_ARCHIVE document("response");
  XML_ARCHIVE record(document, XmlGetOrAddChild(document.node, "record"));
  XmlWriteMode(record, scene);
  XmlSaveFile(document, snapshotPath_);
}

void CLORQSnapshotMgr::OnSnapshotDone(const std::string& processor) {
  std::lock_guard guard(lock_);
  // Without this test, a report arriving when nothing is pending would pass for the last one and
  // finish the start.
  if (pending_.empty()) return;
  pending_.erase(processor);
  if (pending_.empty() && !hold_) FinishSnapshot();
}

std::int32_t CLORQSnapshotMgr::FinishSnapshot() {
  // The scene is emptied once applied, so a repeated call ends here with the earlier result and
  // does not start the servers again.
  if (state_ == kDisabled || (scene_.window.empty() && scene_.slavemode.empty())) return result_;
  walls_.ApplySceneToWall(scene_);
  scene_.window.clear();
  scene_.slavemode.clear();
  result_ = 0;
  pending_.clear();
  CLORQReqDispatcher::Instance().StartServers();
  return result_;
}
