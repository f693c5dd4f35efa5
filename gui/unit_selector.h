#pragma once
// The unit selector of the unit dialogs: a sorted combo of the wall's units by row and column ("01-03" is
// the unit in the first row and third column) and an all-units check box; both set the unit the next
// parameter goes to.
#include <string>

class QCheckBox;
class QComboBox;
class CUnitCommandSender;
struct WALL_RESOURCE;

// The item text of a unit at a grid position (x column, y row from 0).
std::string UnitItemText(int row, int column);

// Fills the combo with the wall's units (item data: the unit's OID), selects the initial unit (01-01 when
// it is not on the wall) and addresses the selected unit. With none selected no unit is addressed.
void FillUnitCombo(QComboBox& combo, const WALL_RESOURCE& wall, const std::string& initialUnit,
                   CUnitCommandSender& sender);
// The combo's selection changed: the selected unit is addressed.
void SetTargetUnitFromCombo(const QComboBox& combo, CUnitCommandSender& sender);
// The all-units box was clicked: checked addresses every unit and disables the combo; unchecked enables
// the combo and addresses its selected unit (no unit without a selection). Returns the check state.
bool ApplyAllUnitsCheck(const QCheckBox& check, QComboBox& combo, CUnitCommandSender& sender);
