#pragma once
// The interface dialog: the main window's title, the layout of the panes and the logo, kept in
// Config.INI and taken up at the next start; after OK the main frame closes itself. Its end codes: 1 after
// OK, 2 after cancel.
#include <QDialog>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

#include "gui/ui_text.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class IDialogPrompts;

// The open-file dialog that picks a logo picture; nullopt when the operator cancels.
class ILogoFileChooser {
 public:
  virtual ~ILogoFileChooser() = default;
  virtual std::optional<std::filesystem::path> ChooseLogoFile(QWidget* owner) = 0;
};

class CLogoFileDialogChooser : public ILogoFileChooser {
 public:
  std::optional<std::filesystem::path> ChooseLogoFile(QWidget* owner) override;
};

// Where the dialog reads and writes.
struct INTERFACE_SETTINGS {
  std::filesystem::path configIni;  // Config.INI
  std::filesystem::path exeFolder;  // the program's folder, where logo files live
  std::string* appTitle = nullptr;  // the process's window title text; set on OK
  std::string uiLayout;             // the start-up configuration's layout, "UI1" or "UI2"
  std::string language = "chs";
};

class CZEMBInterfaceDlg : public QDialog {
 public:
  static constexpr int kPreviewWidth = 160;
  static constexpr int kPreviewHeight = 120;

  CZEMBInterfaceDlg(IDialogPrompts& prompts, ILogoFileChooser& chooser, INTERFACE_SETTINGS settings,
                    QWidget* parent = nullptr);

  // The file name of the logo chosen in this run; empty when none.
  const std::string& NewLogo() const { return newLogo_; }
  const QImage& Preview() const { return preview_; }

  // Cancel (Escape, the title bar's close button) ends the dialog with code 2, IDCANCEL.
  void reject() override { done(2); }

 private:
  void LoadStoredLogo();
  void ChooseLogo();
  void UseDefaultLogo();
  void Save();
  void ShowPreview(const QImage& image);
  void Message(const UI_TEXT_PAIR& pair);

  IDialogPrompts& prompts_;
  ILogoFileChooser& chooser_;
  INTERFACE_SETTINGS settings_;
  std::string newLogo_;
  QImage preview_;
  QLineEdit* title_ = nullptr;
  QRadioButton* layoutOne_ = nullptr;
  QRadioButton* layoutTwo_ = nullptr;
  QLabel* previewLabel_ = nullptr;
};
