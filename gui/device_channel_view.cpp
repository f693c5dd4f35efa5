/*
 * Joins a device list to two channel lists. Choosing a row calls the list's handler;
 * CZEMBDeviceSelected passes the record to ShowDevice, which points the channel lists at the
 * vectors inside that record. Edits therefore go straight into the records, which must stay alive
 * while a list shows them. Build leaves the device list without rows: they come, with the first
 * selection, from a call of SetDevices on it.
 */
#include "gui/device_channel_view.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "gui/ui_text.h"
#include "platform/text.h"

namespace {

constexpr UI_TEXT_PAIR kInputPage{"输入通道", "Input Ports"};
constexpr UI_TEXT_PAIR kOutputPage{"输出通道", "Output Ports"};
constexpr UI_TEXT_PAIR kDeviceColumn{"设备", "Device"};
// The device list takes this share of the width at first.
constexpr double kDeviceListShare = 0.2;

// Works on its own copy of the list, so the caller's order is untouched, and equal names keep
// their relative order. The comparison reads the names, so no entry may be null.
LORQ_RESOURCE_LIST SortedByName(LORQ_RESOURCE_LIST devices) {
  std::stable_sort(devices.begin(), devices.end(), [](const LORQ_RESOURCE_PTR& a, const LORQ_RESOURCE_PTR& b) {
    return platform::CompareLogical(a->name, b->name) < 0;
  });
  return devices;
}

}  // namespace

// ---- device list ----

CZEMBDeviceListView::CZEMBDeviceListView(const std::string& language, QWidget* parent) : QTableWidget(parent) {
  setObjectName("deviceList");
  setColumnCount(1);
  auto* header = new QTableWidgetItem(QString::fromUtf8(PickUiText(kDeviceColumn, language)));
  header->setTextAlignment(Qt::AlignCenter);
  setHorizontalHeaderItem(0, header);
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(false);
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { OnCurrentRowChanged(row); });
}

void CZEMBDeviceListView::SetDevices(const LORQ_RESOURCE_LIST& devices, std::unique_ptr<IZEMBEditResource> handler) {
  // The list's own Devices() may be passed back in; the test spares a self-assignment.
  if (&devices != &devices_) devices_ = devices;
  if (handler.get() != handler_.get()) handler_ = std::move(handler);
  // Emptying and refilling the table can move the current row. With signals blocked, the handler
  // is not called while the rows do not yet match devices_.
  blockSignals(true);
  setRowCount(0);
  for (const LORQ_RESOURCE_PTR& device : devices_) {
    const int row = rowCount();
    insertRow(row);
    auto* item = new QTableWidgetItem(QString::fromStdString(ShownName(device->name)));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    setItem(row, 0, item);
  }
  blockSignals(false);
  // Without devices the handler is not called, so what it showed last stays as it is.
  if (rowCount() == 0) return;
  clearSelection();
  setCurrentCell(0, 0);
  if (currentRow() == 0) OnCurrentRowChanged(0);  // the row was current before the refill
  scrollToItem(item(0, 0));
}

void CZEMBDeviceListView::OnCurrentRowChanged(int row) {
  // The row is -1 when the table has no current cell.
  if (!handler_ || row < 0 || row >= static_cast<int>(devices_.size())) return;
  LORQ_RESOURCE_LIST unused;
  const LORQ_RESOURCE_PTR& device = devices_[row];
  handler_->EditResource(device->type, device, nullptr, unused);
}

void CZEMBDeviceListView::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  setColumnWidth(0, viewport()->width());
}

// ---- view ----

CZEMBDeviceChannelView::CZEMBDeviceChannelView(const LORQ_RESOURCE_PTR& device, const CHANNEL_SERVICES& services,
                                               QWidget* parent)
    : QWidget(parent), services_(services), devices_{device} {
  Build();
}

CZEMBDeviceChannelView::CZEMBDeviceChannelView(const LORQ_RESOURCE_LIST& devices, const std::string& wallOid,
                                               const CHANNEL_SERVICES& services, QWidget* parent)
    : QWidget(parent), services_(services), devices_(SortedByName(devices)), wallOid_(wallOid) {
  Build();
}

CZEMBDeviceChannelView::~CZEMBDeviceChannelView() {
  // The lists outlive this body; an edit still open goes into records that are still alive here.
  inputList_->SetChannels(nullptr);
  outputList_->SetChannels(nullptr);
}

void CZEMBDeviceChannelView::Build() {
  const std::string& language = services_.language;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(splitter_);
  deviceList_ = new CZEMBDeviceListView(language, splitter_);
  tabs_ = new QTabWidget(splitter_);
  inputList_ = new CZEMBInputChannelListView(services_, tabs_);
  inputList_->setObjectName("inputChannels");
  outputList_ = new CZEMBOutputChannelListView(services_, tabs_);
  outputList_->setObjectName("outputChannels");
  tabs_->addTab(inputList_, QString::fromUtf8(PickUiText(kInputPage, language)));
  tabs_->addTab(outputList_, QString::fromUtf8(PickUiText(kOutputPage, language)));
  tabs_->setCurrentIndex(0);
  // Both widgets already have the splitter as parent; adding them in this order settles that the
  // device list is on the left.
  splitter_->addWidget(deviceList_);
  splitter_->addWidget(tabs_);
  deviceListShare_ = kDeviceListShare;
  connect(splitter_, &QSplitter::splitterMoved, this, [this](int position) {
    // Keeps the bar's place as a share of the width: position 300 in a splitter 1000 wide gives
    // 0.3, which the next resize applies. The test avoids dividing by a width of 0.
    if (splitter_->width() > 0) deviceListShare_ = static_cast<double>(position) / splitter_->width();
  });
}

void CZEMBDeviceChannelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyShare();
}

// Shares out what the handle leaves free: with 1000 pixels and a share of 0.2 the device list gets
// 200 and the tabs 800. The right side takes the remainder, so rounding loses no pixel.
void CZEMBDeviceChannelView::ApplyShare() {
  const int width = this->width() - splitter_->handleWidth();
  const int left = static_cast<int>(width * deviceListShare_);
  splitter_->setSizes({left, width - left});
}

bool CZEMBDeviceChannelView::OutputPageShown() const { return tabs_->indexOf(outputList_) >= 0; }

void CZEMBDeviceChannelView::ShowDevice(const LORQ_RESOURCE_PTR& device) {
  if (!device) return;
  if (auto* matrix = RecordCast<MATRIX_RESOURCE>(device.get())) {
    // A single page means that an earlier device without outputs had the output page removed. It
    // returns behind the input page, which is brought to the front.
    if (tabs_->count() == 1) {
      tabs_->addTab(outputList_, QString::fromUtf8(PickUiText(kOutputPage, services_.language)));
      tabs_->setCurrentIndex(0);
    }
    outputList_->SetChannels(&matrix->outport);
  } else if (OutputPageShown()) {
    // The list lets go of the earlier matrix's records before its page disappears. removeTab does
    // not delete the widget, so outputList_ can be added again for the next matrix and is still
    // valid in the destructor.
    outputList_->SetChannels(nullptr);
    tabs_->removeTab(tabs_->indexOf(outputList_));
  }
  if (auto* multi = RecordCast<MDEVICE_RESOURCE>(device.get())) {
    inputList_->SetChannels(&multi->inport);
  } else if (auto* unit = RecordCast<CUBE_RESOURCE>(device.get())) {
    // The description replaces the elements of inport, so it has to come before the list builds
    // its rows from them. If the library fails, the list is empty and the library is asked again
    // the next time the unit is shown.
    if (unit->inport.empty() && unit->type == restype::kUnit) FillUnitFromHardwareInfo(*unit);
    inputList_->SetChannels(&unit->inport);
  }
}

bool CZEMBDeviceChannelView::FillUnitFromHardwareInfo(CUBE_RESOURCE& unit) {
  if (!services_.cubes) return false;
  CUBE_HARDWAREINFO info;
  const RESULT_PAIR result = services_.cubes->GetCubeChannelProperty(wallOid_, unit.index, info);
  // The call and the record each carry a result, and both must be 0. Nothing in the unit has been
  // touched up to here, which keeps it unchanged on failure.
  if (result.code != 0 || info.result.code != 0) return false;
  ApplyUnitHardwareInfo(unit, std::move(info));
  return true;
}

// Empties info by moving its parts out, so the caller should not read them afterwards. Existing
// inputs of the unit are replaced, not merged.
void ApplyUnitHardwareInfo(CUBE_RESOURCE& unit, CUBE_HARDWAREINFO&& info) {
  unit.engine = std::move(info.engine);
  unit.mcu = std::move(info.mcu);
  unit.fpga = std::move(info.fpga);
  unit.flash = std::move(info.flash);
  unit.signalchannel = std::move(info.signalchannel);
  unit.outport = std::move(info.outport);
  unit.wndchannel = std::move(info.wndchannel);
  SPATH_INPUT_LIST inputs;
  inputs.reserve(info.inport.size());
  for (SPATH_INPUT_STATIC& reported : info.inport) {
    SPATH_INPUT_DYNAMIC input;
    // Assigns just the static part; the fields that SPATH_INPUT_DYNAMIC adds keep their defaults.
    static_cast<SPATH_INPUT_STATIC&>(input) = std::move(reported);
    inputs.push_back(std::move(input));
  }
  // Inputs numbered 3, 1, 3 become 1, 3, 3, with the two 3s in the order reported.
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const SPATH_INPUT_DYNAMIC& a, const SPATH_INPUT_DYNAMIC& b) { return a.logicno < b.logicno; });
  unit.inport = std::move(inputs);
}

// The view is not owned and must outlive this handler. Nothing is stored here, so the list of
// saved records is left alone.
void CZEMBDeviceSelected::EditResource(std::int32_t, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR&,
                                       LORQ_RESOURCE_LIST&) {
  if (view_) view_->ShowDevice(record);
}
