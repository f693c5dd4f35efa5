#pragma once
// The report lists of a device's input and output channels. Each row shows one channel record of a
// vector that the caller owns (and that must outlive the rows); cells are edited in place by per-column
// editor objects that write straight into the records. An edit is applied, never cancelled, when it ends:
// on any click in the list, when the list takes the focus or the focus leaves the list and its editors,
// on scrolling, on a refill and when the list is destroyed.
#include <QTableWidget>

#include <map>
#include <memory>

#include "core/channel_records.h"
#include "gui/channel_services.h"

class CZEMBChannelListView;

class IChannelListEdit {
 public:
  virtual ~IChannelListEdit() = default;
  virtual void BeginEdit(int row, int column, const QString& text, const QRect& rect, CZEMBChannelListView& list) = 0;
  virtual void EndEdit(CZEMBChannelListView& list) = 0;
};

class CZEMBChannelListView : public QTableWidget {
 public:
  CZEMBChannelListView(const CHANNEL_SERVICES& services, QWidget* parent);
  // The derived lists end an open edit while their records can still be reached.
  ~CZEMBChannelListView() override;

  // Opens editor over the cell after ending the current edit; a missing editor, row or column only ends it.
  void BeginCellEdit(IChannelListEdit* editor, int row, int column);
  void EndCellEdit();
  IChannelListEdit* CurrentEditor() const { return current_; }

  // The record a row shows; null for a row without one.
  SPATH_BASE_CHANNEL* RecordAt(int row) const;
  QString CellText(int row, int column) const;
  void SetCellText(int row, int column, const QString& text);
  // The row's bounds cut to the column, in viewport coordinates.
  QRect CellRect(int row, int column) const;
  const CHANNEL_SERVICES& Services() const { return services_; }

 protected:
  // Replaces (and deletes) an editor already registered for the column.
  void SetClickEditor(int column, std::unique_ptr<IChannelListEdit> editor);
  void SetDoubleClickEditor(int column, std::unique_ptr<IChannelListEdit> editor);
  // The record at an index of the shown vector.
  virtual SPATH_BASE_CHANNEL* RecordOfIndex(int index) const = 0;
  // Appends a row for the record at index, with "index + 1" in column 0.
  int AppendRow(int index);
  void ClearRows();
  void SetHeaders(const std::vector<std::pair<const char*, int>>& columns);  // text, width

  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void OpenEditorAt(const std::map<int, std::unique_ptr<IChannelListEdit>>& editors, QMouseEvent* event);
  void OnFocusChanged(QWidget* now);

  CHANNEL_SERVICES services_;
  QMetaObject::Connection focusWatch_;
  std::map<int, std::unique_ptr<IChannelListEdit>> clickEditors_;
  std::map<int, std::unique_ptr<IChannelListEdit>> doubleClickEditors_;
  IChannelListEdit* current_ = nullptr;
};

class CZEMBInputChannelListView : public CZEMBChannelListView {
 public:
  CZEMBInputChannelListView(const CHANNEL_SERVICES& services, QWidget* parent = nullptr);
  ~CZEMBInputChannelListView() override;
  // Columns and editors; read-only leaves the channel number and format without editors.
  void InitColumns(bool readOnly);
  // Null shows nothing. Units' records "CubeChann" numbered 5 to 9 get no row.
  void SetChannels(SPATH_INPUT_LIST* records);
  SPATH_INPUT_LIST* Channels() const { return records_; }

 protected:
  SPATH_BASE_CHANNEL* RecordOfIndex(int index) const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitDeviceColumn();
  void ShowHeadwater(int row, const SPATH_INPUT_DYNAMIC& record);
  SPATH_INPUT_LIST* records_ = nullptr;
};

class CZEMBOutputChannelListView : public CZEMBChannelListView {
 public:
  CZEMBOutputChannelListView(const CHANNEL_SERVICES& services, QWidget* parent = nullptr);
  ~CZEMBOutputChannelListView() override;
  void InitColumns();
  void SetChannels(SPATH_OUTPUT_LIST* records);
  SPATH_OUTPUT_LIST* Channels() const { return records_; }

 protected:
  SPATH_BASE_CHANNEL* RecordOfIndex(int index) const override;

 private:
  SPATH_OUTPUT_LIST* records_ = nullptr;
};

// Column numbers of the input list.
namespace input_column {
inline constexpr int kSerial = 0, kChannel = 1, kFormat = 2, kConnectedType = 3, kConnectedDevice = 4,
                     kConnectedChannel = 5;
}
// The five fixed columns of the input list are this wide together; the device column takes the rest.
inline constexpr int kInputFixedColumnsWidth = 440;
