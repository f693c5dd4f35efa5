/*
 * Presses the controls of the function and colour dialogs and compares the exact sequence of unit
 * commands and pauses they cause. The bench joins the unit fake and the sleeper in one log, so the
 * order of sends and waits can be checked as well as their content. The dialogs pass their target
 * to the shared sender, which is why a change of unit shows in sender.TargetUnit() before anything
 * is sent.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "dialog_fixtures.h"
#include "gui/dialogs/color_revise_dialog.h"
#include "gui/dialogs/colour_palette.h"
#include "gui/dialogs/function_ctrl_dialog.h"

namespace {

using dialog_test::Find;
using dialog_test::Press;

// The bench is a base class, so tests use services, wall, log, prompts and sender by name.
// GoogleTest builds a new fixture for each test, so no log or target carries over.
class FunctionDialog : public testing::Test, protected dialog_test::UnitDialogBench {};

// OptionStates gives one number per radio group: the index of the checked button, or -1 when none
// is checked.
bool NoneChecked(const CZEMBFunctionCtrlDlg& dialog) {
  for (int state : dialog.OptionStates()) {
    if (state != -1) return false;
  }
  return true;
}

TEST_F(FunctionDialog, RadioClicksSendTheirCommandEachTimeAndATargetChangeClearsThem) {
  CZEMBFunctionCtrlDlg dialog(services, wall, "ZEMB_UNIT.u0-0");
  EXPECT_TRUE(NoneChecked(dialog));
  dialog_test::SavePicture(dialog, "function_ctrl_dialog");

  ASSERT_TRUE(Press(dialog, 32890));
  // The second press hits a button that is already checked and must still send. A handler tied to
  // the checked state changing would miss it.
  ASSERT_TRUE(Press(dialog, 32890));
  ASSERT_TRUE(Press(dialog, 32882));
  EXPECT_EQ(log, (std::vector<std::string>{"send ZEMB_UNIT.u0-0 OSDMENU=SYSSETTING_TENDIGITSCREEN",
                                           "send ZEMB_UNIT.u0-0 OSDMENU=SYSSETTING_TENDIGITSCREEN",
                                           "send ZEMB_UNIT.u0-0 OSDMENU=SYSSETTING_FANTURNOFF"}));
  EXPECT_EQ(dialog.OptionStates()[6], 1);
  EXPECT_EQ(dialog.OptionStates()[0], 2);
  ASSERT_TRUE(Press(dialog, 32889));
  EXPECT_EQ(dialog.OptionStates()[6], 0) << "one button per group";
  log.clear();

  // Another unit: every button unchecked, nothing sent.
  auto* combo = Find<QComboBox>(dialog, 1013);
  combo->setCurrentIndex(combo->findText("02-02"));
  // In Qt, setCurrentIndex does not emit activated, which is reserved for a choice by the user, so
  // the test emits it to act as the operator.
  Q_EMIT combo->activated(combo->currentIndex());
  EXPECT_TRUE(NoneChecked(dialog));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(sender.TargetUnit(), "ZEMB_UNIT.u1-1");

  // All units: unchecked again, and the next click goes to every unit.
  ASSERT_TRUE(Press(dialog, 32899));
  Find<QCheckBox>(dialog, 1014)->click();
  EXPECT_TRUE(NoneChecked(dialog));
  ASSERT_TRUE(Press(dialog, 32900));
  // The two spaces after "send" enclose an empty unit name, which addresses every unit.
  EXPECT_EQ(log.back(), "send  OSDMENU=YSCTRL_AGINGMODEOFF");
}

TEST_F(FunctionDialog, FactoryResetAsksNamingTheTargetAndCancelSendsNothing) {
  CZEMBFunctionCtrlDlg dialog(services, wall, "ZEMB_UNIT.u2-3");
  Find<QCheckBox>(dialog, 1014)->click();
  prompts.answers = {false};
  ASSERT_TRUE(Press(dialog, 33000));
  ASSERT_EQ(prompts.questions.size(), 1u);
  EXPECT_EQ(prompts.questions[0], "确定要将拼墙“wall”的所有单元恢复出厂设置吗？");
  EXPECT_TRUE(log.empty());
  services.language = "en";
  CZEMBFunctionCtrlDlg english(services, wall, "ZEMB_UNIT.u2-3");
  // The answer queue was used up by the refusal above, so this question is confirmed by default.
  // The new dialog starts with its own unit as target, hence one named unit and not the whole
  // wall.
  ASSERT_TRUE(Press(english, 33000));
  EXPECT_EQ(prompts.questions[1], "Restore the factory settings of unit 03-04 of wall \"wall\"?");
  EXPECT_EQ(log, (std::vector<std::string>{"send ZEMB_UNIT.u2-3 OSDMENU=SYSCTRL_FACTORYRESET"}));
}

class ColourReviseDialog : public testing::Test, protected dialog_test::UnitDialogBench {};

TEST_F(ColourReviseDialog, ACellClickSendsItsThreeValuesPacedAndShowsItsColour) {
  CZEMBColorReviseDlg dialog(services, wall, "ZEMB_UNIT.u0-1");
  // The picture is taken once, before any click, and serves the colour check of every cell below.
  const QImage picture = dialog_test::SavePicture(dialog, "color_revise_dialog");
  CColourPalette* palette = dialog.Palette();
  struct CELL_CASE {
    int id;
    const char* shown;
    const char* red;
    const char* green;
    const char* blue;
  };
  // In these rows the shown hex value is twice the sent value minus one, capped at 255: 97 gives
  // 193 (C1), 127 gives 253 (FD), and 128 or more gives FF.
  const CELL_CASE cells[] = {
      {50001, "FF,FF,FF", "128", "128", "128"}, {50033, "FF,FF,FF", "128", "128", "128"},
      {50193, "FF,FF,FF", "128", "128", "128"}, {50032, "FF,FF,C1", "159", "159", "97"},
      {50224, "C1,C1,C1", "97", "97", "97"},    {50066, "FF,FD,FD", "129", "127", "127"},
      {50130, "FD,FF,FD", "127", "129", "127"},
  };
  for (const CELL_CASE& cell : cells) {
    SCOPED_TRACE(cell.id);
    log.clear();
    const QRect rect = CColourPalette::CellRect(cell.id);
    QTest::mouseClick(palette, Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(Find<QLineEdit>(dialog, 1023)->text(), cell.shown);
    const std::string unit = "send ZEMB_UNIT.u0-1 ";
    // The pauses stand only between the sends, so three values take two pauses and none follows
    // the last.
    EXPECT_EQ(log, (std::vector<std::string>{unit + "ColorreviseRTemp=" + cell.red, "pause 100",
                                             unit + "ColorreviseGTemp=" + cell.green, "pause 100",
                                             unit + "ColorreviseBTemp=" + cell.blue}));
    // The cell is painted in its colour, on the grey field.
    const QPoint centre = palette->mapTo(&dialog, rect.center());
    EXPECT_EQ(QColor(picture.pixel(centre)), *CColourPalette::CellColour(cell.id));
  }
  log.clear();
  // Three pixels up and left of the first cell's corner lies outside that cell, so the click must
  // select nothing.
  QTest::mouseClick(palette, Qt::LeftButton, {}, CColourPalette::CellRect(50001).topLeft() - QPoint(3, 3));
  EXPECT_TRUE(log.empty()) << "the gaps are no cells";
  const QPoint gap = palette->mapTo(&dialog, QPoint(32, 27));
  EXPECT_EQ(QColor(picture.pixel(gap)), QColor(128, 128, 128));
}

}  // namespace
