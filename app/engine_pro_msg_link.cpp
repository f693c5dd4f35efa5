/*
 * Carries processor reports from the device layer's handler table into the window engine. The
 * constructor registers the handlers on this link. For a reporting device, CollectWallsByDevice
 * then wraps the engine's walls in adapters that forward each report to a CWall, while a single
 * adapter, kept as long as the link, stands for the multi-device wall.
 */
#include "app/engine_pro_msg_link.h"

#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/snapshot_mgr.h"
#include "wall/wall.h"

namespace {

// A wall engine as the handlers reach it; it stays alive while a report is handed to it.
class ProMsgWallLink : public IProMsgWall {
 public:
  explicit ProMsgWallLink(std::shared_ptr<CWall> wall) : wall_(std::move(wall)) {}
  // Takes the wall's own lock in shared mode. The names are the ones std::shared_lock calls. The
  // forwarding methods below do not lock, so locking is up to whoever holds the adapter.
  void lock_shared() override { wall_->Lock().lock_shared(); }
  void unlock_shared() override { wall_->Lock().unlock_shared(); }
  void OnProDeviceOffline(const std::string& d, const CProSdkMsg& m) override { wall_->OnProDeviceOffline(d, m); }
  void OnProDeviceOnline(const std::string& d, const CProSdkMsg& m) override { wall_->OnProDeviceOnline(d, m); }
  void OnProDeviceEvent(const std::string& d, const CProSdkMsg& m) override { wall_->OnProDeviceEvent(d, m); }
  void OnProEvent(const std::string& d, const CProSdkMsg& m) override { wall_->OnProEvent(d, m); }
  void OnProDeviceNameEvent(const std::string& d, const CProSdkMsg& m) override { wall_->OnProDeviceNameEvent(d, m); }
  // The reporting device is back: the windows routed to it, or through it or its audio input, get it back.
  void OnProWndAudio(const std::string& d, const CProSdkMsg& m) override { wall_->OnProDeviceNameRestored(d, m); }
  void OnProEvent2007(const std::string& d, const CProSdkMsg& m) override { wall_->OnProEvent2007(d, m); }
  void OnProWndOpened(const std::string& d, const CProSdkMsg& m) override { wall_->OnProWndOpened(d, m); }
  void OnProWndMoved(const std::string& d, const CProSdkMsg& m) override { wall_->OnProWndMoved(d, m); }
  void OnProWndStyle(const std::string& d, const CProSdkMsg& m) override { wall_->OnProWndStyle(d, m); }
  void OnProWndClosed(const std::string& d, const CProSdkMsg& m) override { wall_->OnProWndClosed(d, m); }
  void OnProAudioVolume(const std::string& d, const CProSdkMsg& m) override { wall_->OnProAudioVolume(d, m); }

 private:
  std::shared_ptr<CWall> wall_;
};

class ProMsgMDeviceLink : public IProMsgMDeviceWall {
 public:
  explicit ProMsgMDeviceLink(CMultiWall& walls) : walls_(walls) {}
  void OnProEvent(const std::string& d, const CProSdkMsg& m) override { walls_.MDeviceWall().OnProEvent(d, m); }
  // The device name is dropped here, because the multi-device wall's handler takes only the
  // message.
  void OnProDeviceEvent(const std::string&, const CProSdkMsg& m) override { walls_.MDeviceWall().OnProDeviceEvent(m); }
  void OnProDeviceNameEvent(const std::string& d) override { walls_.MDeviceWall().OnProDeviceNameEvent(d); }
  // As in ProMsgWallLink, this report ends in the handler that restores a device, despite its
  // name.
  void OnProWndAudio(const std::string& d) override { walls_.MDeviceWall().OnProDeviceNameRestored(d); }

 private:
  CMultiWall& walls_;
};

}  // namespace

CEngineProMsgLink::CEngineProMsgLink(CMultiWall& walls, IProMsgReport& report)
    : walls_(walls), mdevice_(std::make_unique<ProMsgMDeviceLink>(walls)) {
  // Registration is handed *this, so it waits for the constructor body, when handlers_ and
  // mdevice_ already exist.
  RegisterProMsgHandlers(*this, report);
}

std::vector<std::shared_ptr<IProMsgWall>> CEngineProMsgLink::CollectWallsByDevice(const std::string& device) {
  std::vector<std::shared_ptr<CWall>> engines;
  walls_.CollectWallsByDevice(device, engines);
  std::vector<std::shared_ptr<IProMsgWall>> links;
  // The shared pointer moves into the adapter, so a wall lives at least as long as the caller
  // keeps its entry. When no wall is collected for the device, the list is empty.
  for (auto& engine : engines) links.push_back(std::make_shared<ProMsgWallLink>(std::move(engine)));
  return links;
}

void CEngineProMsgLink::OnSnapshotDone(const std::string& device) { CLORQSnapshotMgr::Instance().OnSnapshotDone(device); }
