#pragma once
// The wall and its display units configured in one dialog: name, unit model, serial port and settings,
// rows and columns. Saving stores one unit per cell and the wall, all or nothing, then gives the units
// their channel configuration: the default one, or one edited by hand in the channel dialog. A serial
// port that another wall's units already use is refused, so that two walls never share unit records.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/wall_records.h"
#include "devctrl/cube_host_records.h"
#include "gui/channel_services.h"
#include "gui/ui_text.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CZEMBWallConfigDlg : public QDialog {
 public:
  using DialogRunner = std::function<int(QDialog&)>;

  // wall may be null: a new wall. modifiers: the keys held when the dialog was asked for; Shift or Ctrl
  // offers the manual configuration.
  CZEMBWallConfigDlg(const LORQ_RESOURCE_PTR& wall, const LORQ_RESOURCE_PTR& group, const CHANNEL_SERVICES& services,
                     Qt::KeyboardModifiers modifiers, QWidget* parent);

  // How the units are cabled after the wall is stored: which cabling the save replaces.
  enum class CABLING { kDefault, kByHand };
  // Checks the fields, generates the units and stores them with the wall. Confirms first when the save
  // replaces a cabling: the default one replaces every unit's, that of units a port change makes anew
  // included; the one by hand starts from the units' cabling, so only the units made anew lose theirs.
  bool ValidateAndStoreWall(CABLING cabling);
  void OnDefaultSave();
  void OnManualSave();

  const std::shared_ptr<WALL_RESOURCE>& Wall() const { return wall_; }
  const LORQ_RESOURCE_LIST& Units() const { return units_; }
  bool IsNew() const { return isNew_; }
  void SetDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

 protected:
  void reject() override;

 private:
  void Build();
  void InitFields();
  bool Fail(const UI_TEXT_PAIR& text, QWidget* focus);
  bool ReadGridCount(QComboBox* field, std::uint32_t maximum, std::uint32_t& count);
  bool StoreUnits();

  CHANNEL_SERVICES services_;
  std::shared_ptr<WALL_RESOURCE> wall_;
  LORQ_RESOURCE_PTR group_;
  LORQ_RESOURCE_LIST units_;
  std::vector<CUBE_MODEL_RECORD> models_;
  bool isNew_ = false;
  bool manualOffered_ = false;
  std::string portText_;
  std::string linkAddress_;
  DialogRunner runDialog_;

  QLineEdit* name_ = nullptr;
  QComboBox* model_ = nullptr;
  QComboBox* rows_ = nullptr;
  QComboBox* columns_ = nullptr;
  QComboBox* port_ = nullptr;
  QComboBox* setting_ = nullptr;
  QPushButton* manual_ = nullptr;
};
