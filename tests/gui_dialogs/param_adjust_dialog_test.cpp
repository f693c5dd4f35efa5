/*
 * Opens the parameter dialog on a given unit and checks its pages, its target and what its save,
 * reset and exit buttons send. The constructor already sets the sender's target, so a button press
 * needs no earlier choice of unit. The tests read the bench's shared log, which must stay empty
 * until a command is really meant.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>

#include "dialog_fixtures.h"
#include "gui/dialogs/param_adjust_dialog.h"

namespace {

using dialog_test::Find;
using dialog_test::Press;

class ParamAdjustDialog : public testing::Test, protected dialog_test::UnitDialogBench {};

TEST_F(ParamAdjustDialog, OpensOnTheVideoPageAddressingTheGivenUnitAndSendsNothing) {
  CZEMBParamAdjustDlg dialog(services, wall, "ZEMB_UNIT.u1-2");
  EXPECT_EQ(dialog.windowTitle(), "参数调整");
  QTabWidget* pages = dialog.Pages();
  ASSERT_EQ(pages->count(), 4);
  EXPECT_EQ(pages->currentIndex(), 0);
  const QStringList captions{"VIDEO", "VGA", "DVI/HDMI/YUV", "色温调整"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pages->tabText(i), captions[i]);
  // The unit u1-2 counts from 0 and the list from 1, so it appears as 02-03.
  EXPECT_EQ(Find<QComboBox>(dialog, 32874)->currentText(), "02-03");
  EXPECT_FALSE(Find<QCheckBox>(dialog, 32877)->isChecked());
  EXPECT_EQ(sender.TargetWall(), gui_test::kWallOid);
  EXPECT_EQ(sender.TargetUnit(), "ZEMB_UNIT.u1-2");
  EXPECT_TRUE(log.empty());

  const QImage picture = dialog_test::SavePicture(dialog, "param_adjust_dialog");
  EXPECT_GT(picture.width(), 300);
  pages->setCurrentIndex(1);
  dialog_test::SavePicture(dialog, "param_adjust_dialog_vga");
}

TEST_F(ParamAdjustDialog, AllUnitsSaveGoesToEveryUnitAndExitSendsNothing) {
  CZEMBParamAdjustDlg dialog(services, wall, "ZEMB_UNIT.u1-2");
  Find<QCheckBox>(dialog, 32877)->click();
  EXPECT_FALSE(Find<QComboBox>(dialog, 32874)->isEnabled());
  ASSERT_TRUE(Press(dialog, 32875));
  EXPECT_EQ(log, (std::vector<std::string>{"send  OSDMENU=SYSCTRL_PARAMSAVE"}));
  log.clear();
  // The dialog is shown first so that its being hidden afterwards proves that the button closed
  // it; a dialog never shown would pass that check anyway.
  dialog.show();
  ASSERT_TRUE(Press(dialog, 1));
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(log.empty());
}

TEST_F(ParamAdjustDialog, SystemResetAsksNamingTheWallAndUnitAndSendsOnlyOnOk) {
  CZEMBParamAdjustDlg dialog(services, wall, "ZEMB_UNIT.u0-3");
  // The answers are used in order: the first press is refused and sends nothing, the second is
  // confirmed and sends the one reset.
  prompts.answers = {false, true};
  ASSERT_TRUE(Press(dialog, 32876));
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(prompts.questions.size(), 1u);
  EXPECT_EQ(prompts.questions[0], "确定要对拼墙“wall”的单元 01-04执行系统复位吗？");
  ASSERT_TRUE(Press(dialog, 32876));
  EXPECT_EQ(log, (std::vector<std::string>{"send ZEMB_UNIT.u0-3 OSDMENU=SYSCTRL_SYSRESET"}));
}

}  // namespace
