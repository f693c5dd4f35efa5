#pragma once
// Small helpers the dialogs share: dialog units in pixels, control names and labelled rows.
#include <QString>

class QComboBox;
class QWidget;

// The results of the dialogs' buttons "OK" and "Cancel" (closing a dialog counts as Cancel).
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// A size in the dialog units of a template, in pixels of the interface font.
int DialogUnitsX(int units);
int DialogUnitsY(int units);

// Every control is named after its identifier ("idc1002"), so that tests and scripts find it.
void NameControl(QWidget* control, int id);
QString ControlName(int id);
// A named drop-down list; an editable one takes what is typed without adding it to the list.
QComboBox* MakeNamedCombo(QWidget* parent, int id, bool editable);
