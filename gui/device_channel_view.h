#pragma once
// The channels of one or more devices: their names on the left (natural order), and on the right the
// input channel list and, while a matrix is shown, its output channel list. The view edits the records it
// was given, in memory; its owner decides whether they are stored. A display unit without input channels
// is first described by the display-unit library.
#include <QTableWidget>
#include <QWidget>

#include <memory>
#include <string>

#include "core/device_records.h"
#include "gui/channel_list_view.h"
#include "gui/channel_services.h"
#include "gui/edit_resource.h"

class QSplitter;
class QTabWidget;

class CZEMBDeviceListView : public QTableWidget {
 public:
  CZEMBDeviceListView(const std::string& language, QWidget* parent);
  // One row per device, the handler told of every change of the current row; selects the first row, which
  // shows the first device at once.
  void SetDevices(const LORQ_RESOURCE_LIST& devices, std::unique_ptr<IZEMBEditResource> handler);
  const LORQ_RESOURCE_LIST& Devices() const { return devices_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnCurrentRowChanged(int row);
  LORQ_RESOURCE_LIST devices_;
  std::unique_ptr<IZEMBEditResource> handler_;
};

class CZEMBDeviceChannelView : public QWidget {
 public:
  // One device; the wall OID stays empty.
  CZEMBDeviceChannelView(const LORQ_RESOURCE_PTR& device, const CHANNEL_SERVICES& services, QWidget* parent = nullptr);
  // Devices of a wall (sorted by name in natural order) and the wall's OID, which the library needs.
  CZEMBDeviceChannelView(const LORQ_RESOURCE_LIST& devices, const std::string& wallOid,
                         const CHANNEL_SERVICES& services, QWidget* parent = nullptr);
  ~CZEMBDeviceChannelView() override;

  void ShowDevice(const LORQ_RESOURCE_PTR& device);
  // Describes the unit from the library: false, the unit unchanged, when the library fails.
  bool FillUnitFromHardwareInfo(CUBE_RESOURCE& unit);

  const LORQ_RESOURCE_LIST& Devices() const { return devices_; }
  const std::string& WallOid() const { return wallOid_; }
  QSplitter* Splitter() const { return splitter_; }
  CZEMBDeviceListView* DeviceList() const { return deviceList_; }
  CZEMBInputChannelListView* InputList() const { return inputList_; }
  CZEMBOutputChannelListView* OutputList() const { return outputList_; }
  QTabWidget* Tabs() const { return tabs_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Build();
  bool OutputPageShown() const;
  void ApplyShare();

  CHANNEL_SERVICES services_;
  LORQ_RESOURCE_LIST devices_;
  std::string wallOid_;
  QSplitter* splitter_ = nullptr;
  CZEMBDeviceListView* deviceList_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  CZEMBInputChannelListView* inputList_ = nullptr;
  CZEMBOutputChannelListView* outputList_ = nullptr;
  double deviceListShare_;  // of the width, kept on resizing; the operator may move the bar
};

// Shows the device a device list selects in its view.
class CZEMBDeviceSelected : public IZEMBEditResource {
 public:
  explicit CZEMBDeviceSelected(CZEMBDeviceChannelView* view) : view_(view) {}
  void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                    LORQ_RESOURCE_LIST& saved) override;

 private:
  CZEMBDeviceChannelView* view_;
};

// The unit's versions and channels from a library description; the inputs sorted by number, stably,
// without headwaters.
void ApplyUnitHardwareInfo(CUBE_RESOURCE& unit, CUBE_HARDWAREINFO&& info);
