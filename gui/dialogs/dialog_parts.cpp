/*
 * Makes the widgets that record dialogs have in common and moves names between a record and its
 * field. Widgets are parented to the widget passed in, so Qt deletes them with it, while layouts
 * and table cells start without an owner. ShowName and NameIn belong together: the second
 * recognises what the first put in the field.
 */
#include "gui/dialogs/dialog_parts.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "core/shown_name.h"
#include "core/string_utils.h"

NAME_GROUP_FIELDS MakeNameGroupFields(QWidget* dialog) {
  NAME_GROUP_FIELDS fields;
  fields.name = new QLineEdit(dialog);
  fields.name->setObjectName("idc32793");
  fields.group = new QLineEdit(dialog);
  fields.group->setObjectName("idc32790");
  fields.group->setReadOnly(true);
  // Created without a parent: the caller has to place it in the dialog's own layout, which then
  // owns it.
  fields.layout = new QGridLayout;
  fields.layout->addWidget(new QLabel(QString::fromUtf8("名称："), dialog), 0, 0);
  fields.layout->addWidget(fields.name, 0, 1);
  fields.layout->addWidget(new QLabel(QString::fromUtf8("所属组："), dialog), 1, 0);
  fields.layout->addWidget(fields.group, 1, 1);
  return fields;
}

QTableWidget* MakeReportList(QWidget* parent, const char* objectName, std::initializer_list<QString> headers,
                             std::initializer_list<int> widths) {
  auto* list = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  list->setObjectName(objectName);
  list->setHorizontalHeaderLabels(QStringList(headers));
  int column = 0;
  // Columns beyond the given widths keep the default width, and the stretch set next overrides a
  // width given for the last one.
  for (const int width : widths) list->setColumnWidth(column++, width);
  list->horizontalHeader()->setStretchLastSection(true);
  list->verticalHeader()->hide();
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setShowGrid(true);
  return list;
}

// The flags are replaced as a whole, which drops editing but leaves the cell selectable. The
// caller owns the item until a table takes it.
QTableWidgetItem* ReadOnlyCell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

QPushButton* MakeDialogButton(QWidget* parent, const char* text, int id, bool isDefault) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName("idc" + QString::number(id));
  // A push button inside a QDialog is auto-default unless told otherwise and would take Enter
  // while focused.
  button->setAutoDefault(isDefault);
  button->setDefault(isDefault);
  return button;
}

// Only the ends are trimmed: " a b " gives "a b", and text of nothing but white space gives an
// empty string.
std::string TrimmedText(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

void ShowName(QLineEdit* field, const std::string& name) { field->setText(QString::fromStdString(ShownName(name))); }

std::string NameIn(const QLineEdit* field, const std::string& stored) {
  std::string text = field->text().toStdString();
  return IsShownName(text, stored) ? stored : text;
}
