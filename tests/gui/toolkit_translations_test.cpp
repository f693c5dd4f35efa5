// Qt's own texts in the interface's language: with the Chinese interface the standard buttons of a
// confirmation, of a button box and of the file dialog speak Chinese, from the translations the system
// installs for Qt (scripts/install-deps.sh installs them); with the English interface they stay English.
// The reset confirmation, as the program asks it, is rendered to a picture.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include "gui/standard_services.h"
#include "gui/toolkit_translations.h"
#include "gui_fixtures.h"
#include "picture_file.h"

namespace {

bool ChineseTranslationsInstalled() {
  return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm");
}

class ToolkitTranslations : public testing::Test {
 protected:
  // The tests after these see Qt's texts as they were.
  void TearDown() override {
    for (QTranslator* translator : application.findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
  QApplication& application = gui_test::App();
};

// The texts of the confirmation box's buttons, Ok's first.
QStringList ConfirmationButtons() {
  QMessageBox box(QMessageBox::Question, "ZEMB", "?", QMessageBox::Ok | QMessageBox::Cancel);
  return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text()};
}

TEST_F(ToolkitTranslations, TheChineseInterfaceGetsQtsStandardButtonsInChinese) {
  if (!ChineseTranslationsInstalled()) GTEST_SKIP() << "Qt's Chinese translations (qt6-translations-l10n) are missing";
  ASSERT_TRUE(InstallToolkitTranslations(application, "chs"));
  EXPECT_EQ(ConfirmationButtons(), QStringList({"确定", "取消"}));
  QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Close);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), "是(&Y)");
  EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text(), "否(&N)");
  EXPECT_EQ(buttons.button(QDialogButtonBox::Close)->text(), "关闭");
  QFileDialog files(nullptr, "LOGO");
  files.setOption(QFileDialog::DontUseNativeDialog);
  const auto* fileButtons = files.findChild<QDialogButtonBox*>();
  ASSERT_NE(fileButtons, nullptr);
  EXPECT_EQ(fileButtons->button(QDialogButtonBox::Cancel)->text(), "取消");

  // The reset confirmation as the program asks it: its question, and Qt's buttons in the same language.
  QStringList shown;
  QDir().mkpath(ZEMB_TEST_PICTURES);
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    test_pictures::SaveWhole(box->grab().toImage(), QString(ZEMB_TEST_PICTURES) + "/reset_confirmation.png");
    for (QAbstractButton* button : box->buttons()) shown.push_back(button->text());
    box->reject();
  });
  EXPECT_FALSE(ConfirmByMessageBox(nullptr, "确定要对拼墙“演示墙”的单元 04-04执行系统复位吗？"));
  shown.sort();
  EXPECT_EQ(shown, QStringList({"取消", "确定"}));
}

TEST_F(ToolkitTranslations, TheEnglishInterfaceKeepsQtsOwnTexts) {
  EXPECT_FALSE(InstallToolkitTranslations(application, "en"));
  EXPECT_EQ(ConfirmationButtons(), QStringList({"OK", "Cancel"}));
}

}  // namespace
