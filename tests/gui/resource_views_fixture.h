/*
 * Supplies small helpers to the tests of the list and tree views: some read or select rows of an
 * item view, some build records and change messages, and others note results. A test files the
 * made records in a fake store, gathers the fakes with MakeViewServices and gives the view a
 * RecordingHandler, whose journal it then compares. The fakes, the images and the journal stay
 * owned by the test and must outlive the view that uses them.
 */
#pragma once
// Records in groups of a fake store, for the resource list and tree views.
#include <QAbstractItemView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/group_record.h"
#include "core/vocabularies.h"
#include "gui/edit_resource.h"
#include "gui/resource_images.h"
#include "gui_fixtures.h"

namespace gui_test {

// A list view's rows as the tests read and pick them.
inline int RowCount(const QAbstractItemView& view) { return view.model()->rowCount(); }
// No parent index is given, so the helpers built on this one address top-level rows, in column 0.
inline QModelIndex RowIndex(const QAbstractItemView& view, int row) { return view.model()->index(row, 0); }
inline QString RowText(const QAbstractItemView& view, int row) { return RowIndex(view, row).data().toString(); }
inline QIcon RowIcon(const QAbstractItemView& view, int row) {
  return RowIndex(view, row).data(Qt::DecorationRole).value<QIcon>();
}
inline QRect RowRect(const QAbstractItemView& view, int row) { return view.visualRect(RowIndex(view, row)); }
// Adds the row to the selection: rows already selected stay so, and the current index does not
// move. SetCurrentRow moves it and by default clears the other rows.
inline void SelectRow(QAbstractItemView& view, int row) {
  view.selectionModel()->select(RowIndex(view, row), QItemSelectionModel::Select);
}
inline void SetCurrentRow(QAbstractItemView& view, int row,
                          QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect) {
  view.selectionModel()->setCurrentIndex(RowIndex(view, row), how);
}

// The group's own type is fixed; leaf takes another resource type, such as restype::kScene for the
// groups in the scene tree.
inline std::shared_ptr<GROUP_RESOURCE> MakeGroup(const std::string& oid, const std::string& name, std::int32_t leaf) {
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = oid;
  group->type = restype::kGroup;
  group->name = name;
  group->leaf = leaf;
  return group;
}
inline LORQ_RESOURCE_PTR MakeRecord(std::int32_t type, const std::string& oid, const std::string& name) {
  auto record = std::make_shared<LORQ_RESOURCE>();
  record->oid = oid;
  record->type = type;
  record->name = name;
  return record;
}
inline std::shared_ptr<MATRIX_RESOURCE> MakeMatrix(const std::string& oid, const std::string& name,
                                                   std::vector<NumberSet> outputs) {
  auto matrix = std::make_shared<MATRIX_RESOURCE>();
  matrix->oid = oid;
  matrix->type = restype::kMatrix;
  matrix->name = name;
  // Makes one channel per set in the same order, so an output's index matches its set's position.
  // outputs is a copy, so its sets can be moved out.
  for (auto& support : outputs) {
    SPATH_OUTPUT_STATIC channel;
    channel.support = std::move(support);
    matrix->outport.push_back(channel);
  }
  return matrix;
}
// A deletion needs its own message class, while other codes share MSG_RESOURCE. The base pointer
// holds either, so the common fields are filled in one place.
inline VMSG_PTR ResourceMsg(std::int32_t code, LORQ_RESOURCE_PTR record, const std::string& group) {
  std::unique_ptr<MSG_RESOURCE> message(code == msgcode::MESSAGE_DELETE_RESOURCE ? new MSG_RESOURCE_DELETE
                                                                                 : new MSG_RESOURCE);
  message->code = code;
  message->resource = std::move(record);
  message->group = group;
  return message;
}
// The cast is unchecked: the message must not be null and must really be a MSG_RESOURCE or a class
// derived from it.
inline const MSG_RESOURCE& AsResourceMsg(const VMSG_PTR& message) { return static_cast<const MSG_RESOURCE&>(*message); }

// Notes each call it receives.
class RecordingHandler : public IZEMBEditResource {
 public:
  explicit RecordingHandler(std::vector<std::string>& journal) : journal_(journal) {}
  void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                    LORQ_RESOURCE_LIST&) override {
    // A null record or group is written as "-", so adding a scene below a group reads "edit 4 - in
    // ZEMB_GROUP.f2". The list argument is left untouched.
    journal_.push_back("edit " + std::to_string(type) + " " + (record ? record->oid : "-") + " in " +
                       (group ? group->oid : "-"));
  }
  void OnGroupSelected(const LORQ_RESOURCE_PTR& group, const LORQ_RESOURCE_LIST& records) override {
    std::string entry = "group " + group->oid + ":";
    for (const auto& record : records) entry += " " + record->name;
    journal_.push_back(entry);
  }
  void OnItemActivated(const LORQ_RESOURCE_PTR& record) override { journal_.push_back("activate " + record->oid); }

 private:
  std::vector<std::string>& journal_;
};

// The texts of a menu's commands, a submenu's after its own, in order.
inline std::vector<std::string> MenuTexts(const QMenu& menu) {
  std::vector<std::string> texts;
  for (QAction* action : menu.actions()) {
    if (action->isSeparator()) continue;
    if (action->menu()) {
      // A submenu contributes its commands but not its own title; deeper levels are flattened the
      // same way.
      for (const std::string& text : MenuTexts(*action->menu())) texts.push_back(text);
    } else {
      texts.push_back(action->text().toStdString());
    }
  }
  return texts;
}

// The result holds addresses, so images must not be a temporary, although the const reference
// would accept one.
inline VIEW_SERVICES MakeViewServices(FakeWalls& walls, FakeResources& resources, FakeUnits& units,
                                      FakeNotifier& notifier, const CResourceImageList& images,
                                      const std::string& language = "chs") {
  return {&walls, &resources, &units, &notifier, &images, language, {}};
}

}  // namespace gui_test
