/*
 * Loads or creates a scene, fills it from a wall's live windows and stores it under the entered
 * name. Data flows one way: CaptureWall replaces the windows in scene_, CollectSources looks up
 * the sources they name, and FillWindows redraws the list from both, so the three must run in that
 * order. The dialog works on its own copy, and the store sees nothing until accept.
 */
#include "gui/dialogs/scene_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/dialog_texts.h"
#include "gui/resource_functions.h"
#include "gui/ui_text.h"

// The controls must exist before the names and rows are shown, and the scene must be loaded before
// its sources are collected. An absent group becomes an empty record, so group_ can be read
// without null checks.
CZEMBModeDlg::CZEMBModeDlg(QWidget* owner, const DIALOG_SERVICES& services, const LORQ_RESOURCE_PTR& scene,
                           const LORQ_RESOURCE_PTR& group, const std::string& shownWallOid)
    : QDialog(owner), services_(services), group_(group ? group : std::make_shared<LORQ_RESOURCE>()) {
  BuildControls();
  LoadScene(scene, shownWallOid);
  ShowName(groupName_, group_->name);
  ShowName(name_, scene_->name);
  CollectSources();
  FillWindows();
}

const char* CZEMBModeDlg::Text(const UI_TEXT_PAIR& pair) const { return PickUiText(pair, services_.language); }

void CZEMBModeDlg::BuildControls() {
  setWindowTitle(QString::fromUtf8("编辑场景"));
  setSizeGripEnabled(true);
  const NAME_GROUP_FIELDS fields = MakeNameGroupFields(this);
  name_ = fields.name;
  groupName_ = fields.group;

  auto* frame = new QGroupBox(QString::fromUtf8("窗口列表"), this);
  frame->setObjectName("idc32774");
  list_ = MakeReportList(frame, "idc32800",
                         {Text({"编号", "SN"}), Text({"信号源名称", "Signal"}), Text({"窗口类型", "Win Type"}),
                          Text({"窗口坐标", "Win Coordinate"})},
                         {45, 120, 90, 190});
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->addWidget(list_);

  // The numbers of the save and cancel buttons, 1 and 2, equal the codes with which accept and
  // reject end the dialog.
  auto* refresh = MakeDialogButton(this, "刷新", 32799);
  auto* save = MakeDialogButton(this, "保存", 1, true);
  auto* cancel = MakeDialogButton(this, "取消", 2);
  connect(refresh, &QPushButton::clicked, this, &CZEMBModeDlg::Refresh);
  connect(save, &QPushButton::clicked, this, &CZEMBModeDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CZEMBModeDlg::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(refresh);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields.layout);
  layout->addWidget(frame, 1);
  layout->addLayout(buttons);
  resize(520, 400);
  setMinimumSize(520, 400);
}

void CZEMBModeDlg::LoadScene(const LORQ_RESOURCE_PTR& scene, const std::string& shownWallOid) {
  if (scene) {
    if (const auto stored = RecordCast<MODE_RESOURCE>(services_.resources->GetResource(restype::kScene, scene->oid))) {
      // Copied, so that edits later cancelled do not reach the record the store handed out.
      scene_ = std::make_shared<MODE_RESOURCE>(*stored);
      isNew_ = false;
      return;
    }
  }
  // Also reached when a scene was passed but is no longer stored: it is replaced by a new one with
  // a fresh OID, not revived under the old.
  scene_ = std::make_shared<MODE_RESOURCE>();
  isNew_ = true;
  scene_->oid = MakeResourceOid(restype::kScene);
  scene_->type = restype::kScene;
  const LORQ_RESOURCE_LIST walls = services_.resources->EnumAllResources(restype::kWall);
  std::shared_ptr<WALL_RESOURCE> wall;
  for (const LORQ_RESOURCE_PTR& record : walls) {
    if (record->oid == shownWallOid) wall = RecordCast<WALL_RESOURCE>(record);
  }
  if (!wall && !walls.empty()) wall = RecordCast<WALL_RESOURCE>(walls.front());
  // Without a wall the scene keeps an empty wallid, on which CaptureWall does nothing, so the list
  // starts empty.
  if (!wall) return;
  scene_->wallid = wall->oid;
  // Set only for a new scene. A stored scene returned above with kNoCaptureLimit still in place,
  // so a refresh of it does not drop windows for reaching past the wall's size.
  widthLimit_ = static_cast<std::uint32_t>(wall->wallwidth);
  heightLimit_ = static_cast<std::uint32_t>(wall->wallheight);
  CaptureWall();
}

void CZEMBModeDlg::CaptureWall() {
  if (scene_->wallid.empty()) return;
  const std::optional<std::vector<LORQ_WINDOW>> live = services_.scenes->CaptureWindows(scene_->wallid);
  // No answer keeps the windows the scene already has; an answer with an empty list clears them.
  if (!live) return;
  CaptureSceneWindows(*scene_, *live, widthLimit_, heightLimit_);
}

void CZEMBModeDlg::CollectSources() {
  for (const MODE_WINDOW& window : scene_->window) {
    for (const SPATH_ROAD& road : window.spathroad) {
      // Sources found earlier stay cached across refreshes, so each OID is fetched until it is
      // found once. One that was not found is not cached and is asked for again at the next
      // refresh.
      if (road.src.oid.empty() || sources_.count(road.src.oid)) continue;
      if (LORQ_RESOURCE_PTR record = services_.resources->GetResource(road.src.type, road.src.oid)) {
        sources_.emplace(road.src.oid, std::move(record));
      }
    }
  }
}

void CZEMBModeDlg::FillWindows() {
  list_->setRowCount(0);
  for (const MODE_WINDOW& window : scene_->window) {
    const int row = list_->rowCount();
    list_->insertRow(row);
    std::string sourceName;
    // The first route alone names the window's source; without a route, or with a source that was
    // not found, the name stays empty and the cell shows a blank.
    if (!window.spathroad.empty()) {
      const auto found = sources_.find(window.spathroad.front().src.oid);
      if (found != sources_.end()) sourceName = ShownName(found->second->name);
    }
    // Rows count from 0, the shown numbers from 1.
    list_->setItem(row, 0, ReadOnlyCell(std::to_string(row + 1)));
    list_->setItem(row, 1, ReadOnlyCell(SceneWindowSourceText(window, sourceName)));
    list_->setItem(row, 2, ReadOnlyCell(SceneWindowTypeText(window.type, services_.language)));
    list_->setItem(row, 3, ReadOnlyCell(SceneWindowRectText(window.wndrect)));
  }
}

void CZEMBModeDlg::Refresh() {
  CaptureWall();
  CollectSources();
  FillWindows();
}

// Each failure returns with the dialog still open and isNew_ unchanged, so another press of Save
// repeats the same add or modify with the same OID.
void CZEMBModeDlg::accept() {
  const std::string name = NameIn(name_, scene_->name);
  if (name.empty()) {
    services_.notifier->ShowMessage(this, EmptyNameText(services_.language));
    return;
  }
  scene_->name = name;
  scene_->type = restype::kScene;
  // Done at each save, so a stored scene gains the types it lacked even if only its name was
  // changed.
  AddSceneClosedTypes(*scene_);
  // A scene without an OID (no identifier could be made) is never stored.
  const RESULT_PAIR result = scene_->oid.empty() ? RESULT_PAIR{1, result_module::kServer}
                             : isNew_           ? AddRecord(*services_.resources, group_->oid, scene_)
                                                : services_.resources->ModifyResource(scene_);
  if (result.Failed()) {
    services_.notifier->ShowMessage(this, Text({"场景编辑出错！", "Save scene failed!"}));
    return;
  }
  // From here the scene exists in the store, and IsNew tells the caller so after the dialog has
  // closed.
  isNew_ = false;
  done(1);
}
