/*
 * Keeps a combo of units and the sender's target in step: filling stores each unit's OID as item
 * data, and the target is read back from the current item. A target has three states: an OID for
 * one unit, an empty string for every unit, cleared for none.
 */
#include "gui/unit_selector.h"

#include <QCheckBox>
#include <QComboBox>

#include <cstdio>

#include "core/wall_records.h"
#include "gui/unit_commands.h"

std::string UnitItemText(int row, int column) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2d-%.2d", row + 1, column + 1);
  return text;
}

void FillUnitCombo(QComboBox& combo, const WALL_RESOURCE& wall, const std::string& initialUnit,
                   CUnitCommandSender& sender) {
  combo.clear();
  GRID_POINT initial;
  for (const WALL_LSP_ITEM& unit : wall.lsp) {
    const QString text = QString::fromStdString(UnitItemText(unit.index.y, unit.index.x));
    // A sorted combo: the item goes before the first item whose text is greater.
    int position = 0;
    while (position < combo.count() && combo.itemText(position).compare(text, Qt::CaseInsensitive) <= 0) ++position;
    // With 01-01, 01-02 and 02-01 listed, 01-03 goes in at position 2.
    combo.insertItem(position, text, QString::fromStdString(unit.oid));
    if (unit.oid == initialUnit) initial = unit.index;
  }
  // Qt selects the first item put into an empty combo. Without a match findText gives -1, which
  // deselects it, and the else branch clears the target.
  combo.setCurrentIndex(combo.findText(QString::fromStdString(UnitItemText(initial.y, initial.x)), Qt::MatchStartsWith));
  if (combo.currentIndex() >= 0) {
    sender.SetTargetUnit(combo.currentData().toString().toStdString());
  } else {
    sender.ClearTargetUnit();
  }
}

void SetTargetUnitFromCombo(const QComboBox& combo, CUnitCommandSender& sender) {
  // Without a selection the earlier target stays.
  if (combo.currentIndex() >= 0) sender.SetTargetUnit(combo.currentData().toString().toStdString());
}

bool ApplyAllUnitsCheck(const QCheckBox& check, QComboBox& combo, CUnitCommandSender& sender) {
  const bool all = check.isChecked();
  combo.setEnabled(!all);
  if (all) {
    sender.SetTargetUnit(std::string());
  } else if (combo.currentIndex() >= 0) {
    sender.SetTargetUnit(combo.currentData().toString().toStdString());
  } else {
    sender.ClearTargetUnit();
  }
  return all;
}
