/*
 * Turns a table of remote control keys into a grid of command buttons and points the sender at the
 * wall. The buttons come from the table alone, so adding or moving a key needs no other change
 * here.
 */
#include "gui/dialogs/virtual_key_dialog.h"

#include <QGridLayout>
#include <QPushButton>

#include "core/wall_records.h"
#include "gui/unit_commands.h"

namespace {

struct REMOTE_KEY {
  int id;
  const char* text;
  const char* command;
  int row, column;  // laid out like the remote control
};

// The row and column place a button, not its position in this list. Cells without an entry, such
// as row 0, column 1, stay empty.
constexpr REMOTE_KEY kRemoteKeys[] = {
    {32947, "菜单", "VIRTUALKEY_MENU", 0, 0},     {32948, "信源", "VIRTUALKEY_SOURCE", 0, 2},
    {32949, "上", "VIRTUALKEY_UP", 1, 1},         {32951, "左", "VIRTUALKEY_LEFT", 2, 0},
    {32953, "确定", "VIRTUALKEY_SELECT", 2, 1},   {32952, "右", "VIRTUALKEY_RIGHT", 2, 2},
    {32950, "下", "VIRTUALKEY_DOWN", 3, 1},       {32955, "退出", "VIRTUALKEY_EXIT", 4, 0},
    {32954, "IR地址同步", "SYSSETTING_IRADDR", 4, 2},
};

}  // namespace

CZEMBVirtualKeyDlg::CZEMBVirtualKeyDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                                       std::string unit, QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(unit), parent) {
  setWindowTitle(QStringLiteral("遥控器"));
  auto* grid = new QGridLayout(this);
  // "退出" is a key of the units' remote control, not this dialog's close button.
  for (const REMOTE_KEY& key : kRemoteKeys) {
    grid->addWidget(MakeCommandButton(key.id, QString::fromUtf8(key.text), key.command), key.row, key.column);
  }
  Sender().SetTargetWall(Wall().oid);
  // The base class received the caller's unit, so the target is cleared here to address the wall
  // as a whole.
  Sender().SetTargetUnit(std::string());
}
