#include "gui/dialogs/dialog_layout.h"

#include <QComboBox>
#include <QWidget>

// A dialog unit is a quarter of the average character width across and an eighth of its height down;
// these are the values for the interface's 12-pixel font.
int DialogUnitsX(int units) { return units * 7 / 4; }
int DialogUnitsY(int units) { return units * 13 / 8; }

QString ControlName(int id) { return QStringLiteral("idc%1").arg(id); }
void NameControl(QWidget* control, int id) { control->setObjectName(ControlName(id)); }

QComboBox* MakeNamedCombo(QWidget* parent, int id, bool editable) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(editable);
  if (editable) combo->setInsertPolicy(QComboBox::NoInsert);
  NameControl(combo, id);
  return combo;
}
