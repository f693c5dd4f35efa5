#pragma once
// The button row of the resource edit dialogs: "保存并继续" (hidden), "保存并关闭" (the default button) and
// "取消", which rejects the dialog.
class QBoxLayout;
class QDialog;
class QPushButton;

// Adds the row to the layout and returns the "保存并关闭" button, for the caller's save.
QPushButton* AddEditDialogButtons(QDialog& dialog, QBoxLayout& layout);
