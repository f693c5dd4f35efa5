// The wall view's context menu and its commands: closing windows, unit and wall power, and filling the
// wall with the selected signal.
#include <QMenu>
#include <QMouseEvent>

#include <cstdio>

#include "core/wall_records.h"
#include "gui/ui_text.h"
#include "gui/view_ids.h"
#include "gui/wall_view.h"
#include "gui/wall_window.h"
#include "platform/device_action.h"

namespace {

constexpr const char* kMenuTitle = "虚拟墙";
constexpr const char* kUnitSubmenuTitle = "单元开关";
constexpr UI_TEXT_PAIR kPowerOnWord{"打开", "Power on "};
constexpr UI_TEXT_PAIR kPowerOffWord{"关闭", "Power off "};
constexpr const char* kNoSignalSelected = "请选择目标信号源！";
constexpr const char* kPowerKey = "CubePower";

// The command also tells the kind of entry, so real commands must be positive: BuildContextMenu
// treats anything below 0 as the submenu.
struct MENU_ENTRY {
  int command;  // 0: separator; -1: the unit submenu
  const char* text;
};

// The popup's items in order, with their texts as the menu resource holds them; both unit items carry
// the power-on command until the menu is relabelled.
constexpr MENU_ENTRY kWallMenu[] = {
    {cmd::kCloseCurrentWnd, "关闭当前窗口"}, {cmd::kCloseOtherWnds, "关闭其它窗口"}, {cmd::kCloseAllWnds, "关闭所有窗口"},
    {0, nullptr}, {-1, kUnitSubmenuTitle}, {0, nullptr}, {cmd::kWallPowerOn, "整墙开机"},
    {cmd::kWallPowerOff, "整墙关机"}, {0, nullptr}, {cmd::kSingleScreenDisplay, "单屏显示"},
    {cmd::kSplicingDisplay, "拼接显示"},
};
constexpr MENU_ENTRY kUnitMenu[] = {{cmd::kUnitPowerOn, "打开当前单元"}, {cmd::kUnitPowerOn, "关闭当前单元"}};

QAction* AddCommand(QMenu& menu, int command, const char* text) {
  QAction* action = menu.addAction(QString::fromUtf8(text));
  // RunMenu reads the chosen command back from this data; the object name, "cmd" and the number,
  // makes the action findable by command.
  action->setData(command);
  action->setObjectName(QString("cmd%1").arg(command));
  return action;
}

// Changes data, name and text together, so that an action's name never disagrees with the command
// it sends.
void SetCommand(QAction& action, int command, const QString& text) {
  action.setData(command);
  action.setObjectName(QString("cmd%1").arg(command));
  action.setText(text);
}

}  // namespace

// Works in two passes: the first builds the items from the tables, the second finds the unit
// submenu and rewrites its two items for the selected cell. The caller should therefore have
// selected the cell before.
std::unique_ptr<QMenu> CZEMBView::BuildContextMenu(bool onChild) const {
  auto menu = std::make_unique<QMenu>(QString::fromUtf8(kMenuTitle));
  for (const MENU_ENTRY& entry : kWallMenu) {
    if (entry.command == 0) {
      menu->addSeparator();
    } else if (entry.command < 0) {
      QMenu* units = menu->addMenu(QString::fromUtf8(entry.text));
      for (const MENU_ENTRY& item : kUnitMenu) AddCommand(*units, item.command, item.text);
    } else if (onChild || (entry.command != cmd::kCloseCurrentWnd && entry.command != cmd::kCloseOtherWnds)) {
      AddCommand(*menu, entry.command, entry.text);
    }
  }
  // The unit items name the selected cell, in the interface's language.
  char cell[32];
  // Row first and counted from 1: the selection x 2, y 0 gives "[01-03]".
  std::snprintf(cell, sizeof cell, "[%.2d-%.2d]", selected_.y + 1, selected_.x + 1);
  for (QAction* action : menu->actions()) {
    QMenu* submenu = action->menu();
    if (!submenu) continue;
    const QList<QAction*> items = submenu->actions();
    // The submenu is recognised by a command it contains, not by its title or place, so entries
    // can be moved or renamed in the table.
    const bool isUnitMenu = std::any_of(items.begin(), items.end(), [](const QAction* item) {
      return item->data().toInt() == cmd::kUnitPowerOn;
    });
    if (!isUnitMenu || items.size() < 2) continue;
    SetCommand(*items[0], cmd::kUnitPowerOn, QString::fromUtf8(PickUiText(kPowerOnWord, services_.language)) + cell);
    // Only here does the second item get the power-off command; until then it carries power-on
    // like the first.
    SetCommand(*items[1], cmd::kUnitPowerOff, QString::fromUtf8(PickUiText(kPowerOffWord, services_.language)) + cell);
    break;
  }
  return menu;
}

void CZEMBView::OnRButtonUp(QPoint point) {
  // Selecting comes first because the menu's texts and the unit commands use the selected cell.
  if (!SelectCell(point)) return;
  const std::unique_ptr<QMenu> menu = BuildContextMenu(ChildAt(point) != nullptr);
  const int command = menuRunner_ ? menuRunner_(*menu, mapToGlobal(point)) : 0;
  if (command != 0) OnCommand(command);
}

void CZEMBView::OnCommand(int command) {
  switch (command) {
    case cmd::kCloseCurrentWnd:
      if (selectedChild_) CloseWndIds({selectedChild_->WndId()});
      break;
    case cmd::kCloseOtherWnds: {
      WND_ID_LIST ids;
      for (const CZEMBWnd* child : children_) {
        // With no child selected, nothing is excluded and the ids of all children are sent.
        if (child != selectedChild_) ids.insert(child->WndId());
      }
      CloseWndIds(ids);
      break;
    }
    case cmd::kCloseAllWnds: ClearWall(); break;
    case cmd::kUnitPowerOn: SendPower(true, false); break;
    case cmd::kUnitPowerOff: SendPower(false, false); break;
    case cmd::kWallPowerOn: SendPower(true, true); break;
    case cmd::kWallPowerOff: SendPower(false, true); break;
    case cmd::kSingleScreenDisplay: FillWallWithSignal(false); break;
    case cmd::kSplicingDisplay: FillWallWithSignal(true); break;
    default: break;
  }
}

void CZEMBView::CloseWndIds(const WND_ID_LIST& ids) {
  if (ids.empty() || CurrentWallOid().empty()) return;
  WND_RESULT_LIST results;
  // The results are not read and children_ is not touched: a child goes when the engine's message
  // about its window arrives.
  services_.walls->CloseWnds(CurrentWallOid(), ids, results);
}

void CZEMBView::ClearWall() {
  if (CurrentWallOid().empty()) return;
  WND_RESULT_LIST results;
  services_.walls->ClearWnds(CurrentWallOid(), results);
}

std::vector<std::string> CZEMBView::CollectCellUnits() const {
  std::vector<std::string> units;
  // -1 means that no cell has been clicked yet, so there is no unit to name.
  if (!wall_ || selected_.x == -1 || selected_.y == -1) return units;
  for (const WALL_LSP_ITEM& unit : wall_->lsp) {
    if (unit.index.x == selected_.x && unit.index.y == selected_.y) {
      units.push_back(unit.oid);
      break;
    }
  }
  return units;
}

void CZEMBView::SendPower(bool on, bool wholeWall) {
  if (CurrentWallOid().empty()) return;
  const CUBE_TEXT_PAIR_LIST options{{kPowerKey, on ? "ON" : "OFF"}};
  // The whole wall is one request with an empty unit name, not one per unit. For a single cell the
  // list holds that cell's unit, or nothing when no unit has its index, and then nothing is sent.
  const std::vector<std::string> units = wholeWall ? std::vector<std::string>{std::string()} : CollectCellUnits();
  // One operator action: a unit line that stalls is waited for once in it.
  const platform::DeviceAction action;
  for (const std::string& unit : units) {
    if (services_.units->IsOfflineDebug()) continue;
    RESULT_LIST results;
    services_.units->SetUnitOptions(CurrentWallOid(), unit, options, results);
  }
}

void CZEMBView::FillWallWithSignal(bool splicing) {
  const LORQ_RESOURCE_PTR signal = SelectedSignal();
  // Checked before ClearWall, so that a missing selection does not cost the operator the windows
  // already open.
  if (!signal) {
    services_.notifier->ShowMessage(this, kNoSignalSelected);
    return;
  }
  if (!wall_) return;
  // The old windows are cleared before any new one is requested.
  ClearWall();
  // Each request stands alone: a wall without channels says so once per request.
  if (splicing) {
    // Splicing opens one window over the entire wall, while the loops below open one per cell, all
    // with the same signal.
    OpenSignalWnd({0, 0, wall_->wallwidth, wall_->wallheight}, signal);
    return;
  }
  for (std::int32_t row = 0; row < wall_->row; ++row) {
    for (std::int32_t column = 0; column < wall_->column; ++column) {
      // With units of 1920x1080, row 1 and column 2 give {3840, 1080, 1920, 1080}. The products
      // are made in 64 bits so that they cannot overflow before being narrowed. The outcome is
      // ignored, so a refused cell does not stop the remaining ones.
      OpenSignalWnd({static_cast<std::int32_t>(std::int64_t{column} * wall_->unitwidth),
                     static_cast<std::int32_t>(std::int64_t{row} * wall_->unitheight), wall_->unitwidth,
                     wall_->unitheight},
                    signal);
    }
  }
}
