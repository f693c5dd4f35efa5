#pragma once
// The in-place editors of the channel lists. The text and combo editors put their control (created at the
// first edit as a child of the list's viewport, hidden between edits and reused) over the cell and write
// the value into the row's record when the edit ends while the control shows.
#include <QPointer>

#include "gui/channel_list_view.h"

class QComboBox;
class QLineEdit;

class IZEMBListViewEdit : public IChannelListEdit {
 public:
  // Stores the value into the record; nothing without a record.
  virtual void ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, const QString& text, int data) = 0;
  virtual bool CanEdit(const SPATH_BASE_CHANNEL* record) const {
    (void)record;
    return true;
  }
  int EditedRow() const { return row_; }
  int EditedColumn() const { return column_; }

 protected:
  int row_ = -1;
  int column_ = -1;
};

class IZEMBListViewTextEdit : public IZEMBListViewEdit {
 public:
  void BeginEdit(int row, int column, const QString& text, const QRect& rect, CZEMBChannelListView& list) override;
  void EndEdit(CZEMBChannelListView& list) override;
  QLineEdit* Control() const { return control_; }

 private:
  QPointer<QLineEdit> control_;
};

class IZEMBListViewTextCombo : public IZEMBListViewEdit {
 public:
  void BeginEdit(int row, int column, const QString& text, const QRect& rect, CZEMBChannelListView& list) override;
  void EndEdit(CZEMBChannelListView& list) override;
  // The choices for the row's record: a text and an integer each.
  virtual void FillItems(const SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, QComboBox& combo) = 0;
  QComboBox* Control() const { return control_; }

 private:
  QPointer<QComboBox> control_;
};

// The channel number. A number out of range leaves the record and the cell as they were.
class CZEMBLogicChannelEdit : public IZEMBListViewTextEdit {
 public:
  void ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, const QString& text, int data) override;
};

// The signal format: VIDEO, DRGB, HDMI, ARGB.
class CZEMBSignalTypeTextCombo : public IZEMBListViewTextCombo {
 public:
  void FillItems(const SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, QComboBox& combo) override;
  void ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, const QString& text, int data) override;
};

// The connected device's type: signal, matrix, unit. Another type empties the device and channel cells
// and the headwater.
class CZEMBResourceTypeTextCombo : public IZEMBListViewTextCombo {
 public:
  void FillItems(const SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, QComboBox& combo) override;
  void ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, const QString& text, int data) override;
};

// The connected device's output channel: the matrix outputs that share a kind with the input, or every
// output of a unit.
class CZEMBHeadwaterChannelEdit : public CZEMBResourceTypeTextCombo {
 public:
  bool CanEdit(const SPATH_BASE_CHANNEL* record) const override;
  void FillItems(const SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, QComboBox& combo) override;
  void ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, const QString& text, int data) override;
};

// The connected device, chosen in the modal resource picker.
class CZEMBHeadwaterDeviceEdit : public IChannelListEdit {
 public:
  void BeginEdit(int row, int column, const QString& text, const QRect& rect, CZEMBChannelListView& list) override;
  void EndEdit(CZEMBChannelListView& list) override { (void)list; }
};
