/*
 * Sounds the system beep through Qt for users of IBeeper.
 */
#include "gui/dialogs/standard_dialog_services.h"

#include <QApplication>

void CApplicationBeeper::Beep() { QApplication::beep(); }
