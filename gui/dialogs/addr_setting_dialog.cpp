/*
 * Builds the address dialog and turns its buttons into parameter lists for the units. The two
 * query buttons send as soon as they are clicked. Setting an address goes through SetAddress,
 * which reads three number fields, asks for confirmation and only then sends. StartAddressing
 * comes last in the constructor, when the controls exist.
 */
#include "gui/dialogs/addr_setting_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/dialog_prompts.h"
#include "gui/unit_commands.h"

namespace {

// The numbered places let each language keep its own word order while SetAddress passes one fixed
// order: wall, target, machine code, row, column. Code 300 with row 2 and column 5 fills %3, %4
// and %5 in both texts.
constexpr UI_TEXT_PAIR kConfirmAddress{
    "确定要把拼墙“%1”的%2中机器码为 %3 的单元的地址设为第 %4 行第 %5 列吗？",
    "Set the address of the unit with machine code %3 among %2 of wall \"%1\" to row %4, column %5?"};

}  // namespace

CZEMBAddrSettingDlg::CZEMBAddrSettingDlg(const UNIT_DIALOG_SERVICES& services,
                                         std::shared_ptr<const WALL_RESOURCE> wall, std::string unit,
                                         QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(unit), parent) {
  setWindowTitle(QStringLiteral("地址设置"));
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(QStringLiteral("地址码"), this);
  auto* grid = new QGridLayout(box);
  QPushButton* getCode = MakeButton(32908, QStringLiteral("获取机器码"));
  connect(getCode, &QPushButton::clicked, this, [this] {
    // The exit entry stands ahead of the query in the same list, and the address query below is
    // built in the same way.
    Sender().SendUnitParams({{"OSDMENU", "SYSSETTING_EXITMACHINECODEF26"}, {"OSDMENU", "SYSSETTING_GETMACHINECODE"}});
  });
  QPushButton* getAddress = MakeButton(32903, QStringLiteral("获取地址码"));
  connect(getAddress, &QPushButton::clicked, this, [this] {
    Sender().SendUnitParams({{"OSDMENU", "SYSSETTING_EXITMACHINECODEF26"}, {"OSDMENU", "SYSSETTING_GETROWANDCOLADDR"}});
  });
  grid->addWidget(getCode, 0, 0);
  grid->addWidget(getAddress, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("输入机器码："), box), 1, 0);
  machineCode_ = MakeNumberEdit(32904, QStringLiteral("1"));
  grid->addWidget(machineCode_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("输入地址："), box), 2, 0);
  row_ = MakeNumberEdit(32905, QStringLiteral("1"));
  column_ = MakeNumberEdit(32906, QStringLiteral("1"));
  auto* address = new QHBoxLayout;
  address->addWidget(row_);
  address->addWidget(new QLabel(QStringLiteral("行"), box));
  address->addWidget(column_);
  address->addWidget(new QLabel(QStringLiteral("列"), box));
  grid->addLayout(address, 2, 1);
  QPushButton* set = MakeButton(32907, QStringLiteral("设置地址"));
  connect(set, &QPushButton::clicked, this, [this] { SetAddress(); });
  grid->addWidget(set, 2, 2);
  layout->addWidget(box);
  StartAddressing();
}

void CZEMBAddrSettingDlg::SetAddress() {
  // The fields are read one after another, and the first that yields no value ends the method
  // before anything is asked or sent. The bounds passed are 1 and 65535 for the code, 1 and 15 for
  // row and column.
  const auto code = ReadUnsignedEdit(*machineCode_, 1, kMaximumMachineCode);
  if (!code) return;
  const auto row = ReadUnsignedEdit(*row_, 1, kMaximumRowOrColumn);
  if (!row) return;
  const auto column = ReadUnsignedEdit(*column_, 1, kMaximumRowOrColumn);
  if (!column) return;
  // Sent to every unit of a wall, a wrong address would scramble the wall: the operator confirms the
  // target, the machine code and the address first.
  const QString question = QString::fromUtf8(Text(kConfirmAddress))
                               .arg(WallName(), TargetUnitName(), QString::number(*code), QString::number(*row),
                                    QString::number(*column));
  // The question is built from the numbers as read, not from the text of the fields, so the
  // operator confirms the very values that are sent.
  if (!Prompts().Confirm(this, question.toStdString())) return;
  // The machine code goes first and the row and column last, all in one call. The casts to a
  // signed type lose nothing as long as the limits stay within its range.
  Sender().SendUnitParams({{"Machinecode", DecimalText(static_cast<std::int32_t>(*code))},
                           {"OSDMENU", "SYSSETTING_EXITMACHINECODEF25"},
                           {"RowAddr", DecimalText(static_cast<std::int32_t>(*row))},
                           {"ColAddr", DecimalText(static_cast<std::int32_t>(*column))}});
}
