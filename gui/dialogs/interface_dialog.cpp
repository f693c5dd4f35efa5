/*
 * Lets the operator change the window title, the pane layout and the logo, and writes the changes
 * to the settings file on OK. The constructor fills the controls from the file and remembers what
 * they show; the logo buttons only change the preview and the pending choice. Save compares the
 * controls with the remembered values, copies a chosen picture into the program's folder, and then
 * writes the settings that differ. If a step fails, a message appears and the dialog stays open
 * with the choices intact.
 */
#include "gui/dialogs/interface_dialog.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/dialogs/dialog_prompts.h"
#include "gui/logo_image.h"
#include "gui/dialogs/unit_dialog.h"
#include "platform/atomic_file.h"
#include "platform/debug_output.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "server/startup_config.h"

namespace {

// The longest title and logo name the readers at start-up take.
constexpr int kMaximumSettingChars = 127;
constexpr UI_TEXT_PAIR kRestartNotice{"为了使设置有效，请重启该软件!", "To make the setup effective, you must restart ZEMB!"};
constexpr UI_TEXT_PAIR kSettingsNotSaved{"界面设置保存失败！", "Saving the interface settings failed!"};
constexpr UI_TEXT_PAIR kLogoNotCopied{"无法使用该图片作为Logo！", "The picture cannot be used as the logo!"};
// Said before OK, which ends the program.
constexpr UI_TEXT_PAIR kOkEndsProgram{"按“确定”后程序将关闭，设置在下次启动时生效。",
                                      "OK closes ZEMB; the settings take effect at its next start."};

}  // namespace

std::optional<std::filesystem::path> CLogoFileDialogChooser::ChooseLogoFile(QWidget* owner) {
  // Qt returns a null string when the operator cancels, which becomes nullopt below.
  const QString file = QFileDialog::getOpenFileName(
      owner, QString(), QString(),
      QStringLiteral("JPEG Files (*.jpg);;PNG Files (*.png);;Bitmap Files (*.bmp)"));
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

CZEMBInterfaceDlg::CZEMBInterfaceDlg(IDialogPrompts& prompts, ILogoFileChooser& chooser, INTERFACE_SETTINGS settings,
                                     QWidget* parent)
    : QDialog(parent), prompts_(prompts), chooser_(chooser), settings_(std::move(settings)) {
  setWindowTitle(QStringLiteral("界面设置"));
  auto* layout = new QVBoxLayout(this);

  auto* titleBox = new QGroupBox(QStringLiteral("标题"), this);
  auto* titleLayout = new QHBoxLayout(titleBox);
  title_ = new QLineEdit(QString::fromStdString(ReadAppTitle(settings_.configIni)), titleBox);
  title_->setObjectName(ControlName(34007));
  title_->setMaxLength(kMaximumSettingChars);
  // The remembered title goes through the same trimming and length limit as the one Save compares.
  // Had it been taken straight from the file, a stored title with spaces around it would count as
  // changed although nobody touched it.
  shownTitle_ = TitleOfField();
  titleLayout->addWidget(title_);
  layout->addWidget(titleBox);

  auto* layoutBox = new QGroupBox(QStringLiteral("界面布局"), this);
  auto* layoutRow = new QHBoxLayout(layoutBox);
  layoutOne_ = new QRadioButton(QStringLiteral("布局一"), layoutBox);
  layoutOne_->setObjectName(ControlName(34008));
  layoutTwo_ = new QRadioButton(QStringLiteral("布局二"), layoutBox);
  layoutTwo_->setObjectName(ControlName(34009));
  auto* layoutGroup = new QButtonGroup(this);
  layoutGroup->addButton(layoutOne_);
  layoutGroup->addButton(layoutTwo_);
  // Any value but "UI1" shows the second layout. Since only the choice is remembered, an unknown
  // value stays in the file until the operator picks the first layout.
  shownLayoutOne_ = ReadUiLayout(settings_.configIni) == "UI1";
  (shownLayoutOne_ ? layoutOne_ : layoutTwo_)->setChecked(true);
  layoutRow->addWidget(layoutOne_);
  layoutRow->addWidget(layoutTwo_);
  layout->addWidget(layoutBox);

  auto* logoBox = new QGroupBox(QStringLiteral("用户Logo"), this);
  auto* logoLayout = new QHBoxLayout(logoBox);
  previewLabel_ = new QLabel(logoBox);
  previewLabel_->setObjectName(ControlName(34010));
  previewLabel_->setFixedSize(kPreviewWidth, kPreviewHeight);
  logoLayout->addWidget(previewLabel_);
  auto* logoButtons = new QVBoxLayout;
  QPushButton* open = MakeIdButton(34011, QStringLiteral("打开"), logoBox);
  QPushButton* builtIn = MakeIdButton(34012, QStringLiteral("默认LOGO"), logoBox);
  connect(open, &QPushButton::clicked, this, [this] { ChooseLogo(); });
  connect(builtIn, &QPushButton::clicked, this, [this] { UseDefaultLogo(); });
  logoButtons->addWidget(open);
  logoButtons->addWidget(builtIn);
  logoButtons->addStretch();
  logoLayout->addLayout(logoButtons);
  layout->addWidget(logoBox);

  auto* okEnds = new QLabel(QString::fromUtf8(PickUiText(kOkEndsProgram, settings_.language)), this);
  okEnds->setObjectName("okEndsProgram");
  layout->addWidget(okEnds);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* ok = MakeIdButton(1, QStringLiteral("确 定"), this);
  ok->setDefault(true);
  QPushButton* cancel = MakeIdButton(2, QStringLiteral("取 消"), this);
  connect(ok, &QPushButton::clicked, this, [this] { Save(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Must come after the controls are built, because ShowPreview writes to previewLabel_.
  LoadStoredLogo();
}

void CZEMBInterfaceDlg::Message(const UI_TEXT_PAIR& pair) {
  prompts_.ShowMessage(this, PickUiText(pair, settings_.language));
}

void CZEMBInterfaceDlg::ShowPreview(const QImage& image) {
  preview_ = QImage(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
  preview_.fill(palette().color(QPalette::Window));
  // A null image leaves just the window's background colour, which is the empty preview.
  if (!image.isNull()) {
    QPainter painter(&preview_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the whole area without keeping its proportions: one of 320 x 120
    // is squeezed to half its width to fit 160 x 120.
    painter.drawImage(preview_.rect(), image);
  }
  previewLabel_->setPixmap(QPixmap::fromImage(preview_));
}

void CZEMBInterfaceDlg::LoadStoredLogo() {
  const std::string name = ReadLogoFileName(settings_.configIni);
  // Kept even when the file cannot be shown, so that choosing the built-in logo still clears the
  // stored name at OK.
  shownLogo_ = name;
  // Only a plain name inside the program's folder; anything else is the built-in logo.
  const auto file = platform::JoinInside(settings_.exeFolder, name);
  QImage image;
  switch (file ? LoadLogoImageFile(*file, image) : LogoLoad::kNotOpened) {
    case LogoLoad::kNotOpened:
      image = BuiltInLogo();
      break;
    case LogoLoad::kNotDecoded:  // the file is there but is no picture: an empty preview
    case LogoLoad::kLoaded:
      break;
  }
  ShowPreview(image);
}

void CZEMBInterfaceDlg::ChooseLogo() {
  const auto chosen = chooser_.ChooseLogoFile(this);
  if (!chosen) return;
  std::string error;
  // The picture is read now and held until OK. A picture that cannot be read returns before any
  // member changes, so an earlier choice and its preview remain.
  auto picture = ReadLogoPicture(*chosen, error);
  if (!picture) {
    platform::DebugOutput("logo: " + error);
    Message(kLogoNotCopied);
    return;
  }
  // The preview must be drawn before the picture is moved into chosenLogo_.
  ShowPreview(picture->image);
  logoChosen_ = true;
  chosenLogo_ = std::move(picture);
}

void CZEMBInterfaceDlg::UseDefaultLogo() {
  // logoChosen_ set without a picture means the built-in logo was asked for; without this flag
  // Save could not tell that from a logo left alone.
  logoChosen_ = true;
  chosenLogo_.reset();
  ShowPreview(BuiltInLogo());
}

std::string CZEMBInterfaceDlg::TitleOfField() const {
  const std::string title = title_->text().trimmed().toStdString();
  // "  Wall 1 " gives "Wall 1"; a field with nothing but spaces gives the default title.
  return title.empty() ? std::string(kDefaultAppTitle) : title;
}

void CZEMBInterfaceDlg::Save() {
  const std::string title = TitleOfField();
  const bool layoutOne = layoutOne_->isChecked();
  // The logo's name to store, when that setting changed; a chosen picture is in the folder before its name is
  // in the file.
  std::optional<std::string> logo;
  std::string copied;
  if (chosenLogo_) {
    std::string error;
    const auto name = CopyLogoIntoFolder(*chosenLogo_, settings_.exeFolder, error);
    if (!name) {
      platform::DebugOutput("logo: " + error);
      Message(kLogoNotCopied);
      return;
    }
    logo = copied = *name;
  } else if (logoChosen_ && !shownLogo_.empty()) {
    // Going back to the built-in logo stores an empty name, and only if a name was stored when the
    // dialog opened. Otherwise logo stays nullopt and the setting is not written.
    logo = std::string();
  }
  // An unchanged setting counts as written. If only the layout changed, the title's comparison is
  // true, "Layout" is written, and the absent logo passes. The first failed write stops the chain:
  // later settings are not tried and earlier ones stay in the file. The remembered values do not
  // move, so the next OK writes every changed setting again.
  const bool written =
      (title == shownTitle_ || platform::IniWriteString("APPTITLE", "Title", title, settings_.configIni)) &&
      (layoutOne == shownLayoutOne_ ||
       platform::IniWriteString("UILAYOUT", "Layout", layoutOne ? "UI1" : "UI2", settings_.configIni)) &&
      (!logo || platform::IniWriteString("LOGOIMG", "ImgFile", *logo, settings_.configIni));
  if (!written) {
    // Nothing names the copy: the next OK makes its own.
    std::string error;
    // Only the copy made in this call is removed; if that fails too, it is just logged, since the
    // operator is told of the failed save anyway.
    if (!copied.empty() && !platform::RemoveFileInFolder(settings_.exeFolder, copied, &error)) {
      platform::DebugOutput("logo: " + error);
    }
    // Nothing tells the operator to restart for settings that were not kept; the dialog stays open.
    Message(kSettingsNotSaved);
    return;
  }
  Message(kRestartNotice);
  done(1);
}
