#pragma once
// Pieces the record dialogs build alike: the name and group fields, the report list of rows, buttons
// named by their control number, and text trimmed of its surrounding white space.
#include <QString>

#include <initializer_list>
#include <string>
#include <string_view>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// The name field (32793) and the read-only group field (32790) with their labels, in a layout.
struct NAME_GROUP_FIELDS {
  QLineEdit* name = nullptr;
  QLineEdit* group = nullptr;
  QGridLayout* layout = nullptr;
};
NAME_GROUP_FIELDS MakeNameGroupFields(QWidget* dialog);

// A list of whole rows, one selected at a time, not editable, grid lines on, the last column filling the
// rest; widths give the columns' widths in order.
QTableWidget* MakeReportList(QWidget* parent, const char* objectName, std::initializer_list<QString> headers,
                             std::initializer_list<int> widths);
QTableWidgetItem* ReadOnlyCell(const QString& text);
inline QTableWidgetItem* ReadOnlyCell(const std::string& text) { return ReadOnlyCell(QString::fromStdString(text)); }
inline QTableWidgetItem* ReadOnlyCell(const char* text) { return ReadOnlyCell(QString::fromUtf8(text)); }

// A push button named "idc<id>"; only the default button takes Enter.
QPushButton* MakeDialogButton(QWidget* parent, const char* text, int id, bool isDefault = false);

std::string TrimmedText(std::string_view text);

// A stored name in a field, as the window shows names (cut when long: ShownName).
void ShowName(QLineEdit* field, const std::string& name);
// What a name field gives for the record whose stored name is stored: stored itself while the field still
// shows it as ShowName put it (a long name is saved whole, not cut), else the field's text.
std::string NameIn(const QLineEdit* field, const std::string& stored);
