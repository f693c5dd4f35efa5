#pragma once
// The interface dialog: the main window's title, the layout of the panes and the logo, kept in
// Config.INI and taken up at the next start; after OK the main frame closes itself, as the dialog says. Its
// end codes: 1 after OK, 2 after cancel. It shows the settings as the file holds them when it opens and
// writes only those the operator changed, each into the file as it is then: another copy of the program run
// by the same user shares the file, and a setting that copy wrote is never written back with an older value.
// Nothing reaches the disk before OK, the chosen logo's copy into the program's folder neither: a cancel
// leaves the file and the folder as they were.
#include <QDialog>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

#include "gui/logo_image.h"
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
  std::string language = "chs";
};

class CZEMBInterfaceDlg : public QDialog {
 public:
  static constexpr int kPreviewWidth = 160;
  static constexpr int kPreviewHeight = 120;

  CZEMBInterfaceDlg(IDialogPrompts& prompts, ILogoFileChooser& chooser, INTERFACE_SETTINGS settings,
                    QWidget* parent = nullptr);

  const QImage& Preview() const { return preview_; }

  // Cancel (Escape, the title bar's close button) ends the dialog with code 2, IDCANCEL.
  void reject() override { done(2); }

 private:
  void LoadStoredLogo();
  // The title to store for the field's text: trimmed, "ZEMB" for none.
  std::string TitleOfField() const;
  void ChooseLogo();
  void UseDefaultLogo();
  void Save();
  void ShowPreview(const QImage& image);
  void Message(const UI_TEXT_PAIR& pair);

  IDialogPrompts& prompts_;
  ILogoFileChooser& chooser_;
  INTERFACE_SETTINGS settings_;
  // What the dialog showed when it opened: only a setting that differs from it at OK is written.
  std::string shownTitle_;
  bool shownLayoutOne_ = false;
  std::string shownLogo_;  // [LOGOIMG] ImgFile
  // Whether 打开 or 默认LOGO chose a logo in this run, and the picture chosen (none for the built-in logo).
  bool logoChosen_ = false;
  std::optional<LOGO_PICTURE> chosenLogo_;
  QImage preview_;
  QLineEdit* title_ = nullptr;
  QRadioButton* layoutOne_ = nullptr;
  QRadioButton* layoutTwo_ = nullptr;
  QLabel* previewLabel_ = nullptr;
};
