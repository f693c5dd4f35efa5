// The dialogs that send numbers and texts the operator types: irregular splicing, edge blending, flying
// captions and unit addresses. Values are refused whole, with a message or a beep, never cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "dialog_fixtures.h"
#include "gui/dialogs/addr_setting_dialog.h"
#include "gui/dialogs/edge_blending_dialog.h"
#include "gui/dialogs/number_text.h"
#include "gui/dialogs/special_joint_dialog.h"
#include "gui/dialogs/subtitle_dialog.h"

namespace {

using dialog_test::Find;
using dialog_test::Press;
using dialog_test::Type;
using Log = std::vector<std::string>;

// The parser allows one sign and blanks around the digits, and an empty optional in the table
// marks a refused text. The bounds are exact: 2147483647 passes, while 2147483648 is refused
// instead of wrapping to a negative number.
TEST(NumberText, WholeDecimalNumbersOnly) {
  struct NUMBER_CASE {
    const char* text;
    std::optional<std::int32_t> value;
  };
  const NUMBER_CASE cases[] = {{"0", 0},          {"300", 300},          {" 12 ", 12},          {"-5", -5},
                               {"+7", 7},         {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
                               {"2147483648", {}}, {"99999999999", {}},   {"", {}},              {" ", {}},
                               {"12x", {}},       {"1 2", {}},           {"0x10", {}},          {"--1", {}},
                               {"-", {}},         {"１２", {}}};
  for (const NUMBER_CASE& number : cases) EXPECT_EQ(ParseSignedDecimal(number.text), number.value) << number.text;
  // Both limits are inclusive, so 65535 passes while 0 and 65536 are refused. 4294967296 is 2^32,
  // which would shrink to 0 if it were cut to 32 bits before the range check.
  EXPECT_EQ(ParseUnsignedDecimal("65535", 1, 65535), 65535u);
  for (const char* refused : {"0", "65536", "-1", "", "4294967296"}) {
    EXPECT_FALSE(ParseUnsignedDecimal(refused, 1, 65535)) << refused;
  }
}

// The tests compare the bench's log, where sends and pauses stand in order, and its prompts, which
// gather messages, questions and beeps. These add up over a test, so loops clear them or compare
// with an earlier count.
class ValueDialogs : public testing::Test, protected dialog_test::UnitDialogBench {
 protected:
  // Shows the dialog active, so that the edit a failed read signals can take the focus.
  void Activate(QWidget& dialog) {
    // Qt reports a focus widget just for the active window, so the dialog is shown, made active
    // and given its pending events before a test looks at the focus.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    gui_test::ProcessPendingEvents();
  }
};

TEST_F(ValueDialogs, SplicingSendsHighThenLowByteAndRefusesNegativeAndOversizedValues) {
  CZEMBSpecialJointDlg dialog(services, wall, "ZEMB_UNIT.u0-0");
  Activate(dialog);
  dialog_test::SavePicture(dialog, "special_joint_dialog");
  const std::string unit = "send ZEMB_UNIT.u0-0 ";
  struct SPLICING_CASE {
    int edit, button;
    const char* text;
    Log log;
    const char* message;
  };
  // The high byte goes first: 300 is 1 * 256 + 44, so H8 carries 1 and L8 carries 44, with a pause
  // between the two sends. A negative value or one above 65535 leaves the log empty and names the
  // field in the message.
  const SPLICING_CASE cases[] = {
      {32957, 32961, "300", {unit + "AbnormaljointHStartposH8=1", "pause 100", unit + "AbnormaljointHStartposL8=44"}, nullptr},
      {32957, 32961, "0", {unit + "AbnormaljointHStartposH8=0", "pause 100", unit + "AbnormaljointHStartposL8=0"}, nullptr},
      {32958, 32962, "65535", {unit + "AbnormaljointHSizeH8=255", "pause 100", unit + "AbnormaljointHSizeL8=255"}, nullptr},
      {32958, 32962, "-1", {}, "水平大小值不能为负！"},
      {32957, 32961, "-300", {}, "水平起始位置值不能为负！"},
      {32959, 32963, "-2", {}, "垂直起始位置值不能为负！"},
      {32960, 32964, "-1", {}, "垂直大小值不能为负！"},
      {32957, 32961, "70000", {}, "水平起始位置值不能大于65535！"},
      {32958, 32962, "65536", {}, "水平大小值不能大于65535！"},
      {32960, 32964, "2147483647", {}, "垂直大小值不能大于65535！"},
  };
  for (const SPLICING_CASE& value : cases) {
    SCOPED_TRACE(value.text);
    log.clear();
    prompts.messages.clear();
    Type(dialog, value.edit, value.text);
    ASSERT_TRUE(Press(dialog, value.button));
    EXPECT_EQ(log, value.log);
    // A null message stands for a case that must show none, so it is compared with an empty list.
    EXPECT_EQ(prompts.messages, value.message ? Log{value.message} : Log{});
    // Puts a plain value back, so that the next case, which may use another edit, does not meet
    // this one's refused value.
    Type(dialog, value.edit, "0");
  }

  // An edit that holds no number: a beep, the focus, nothing sent, whichever button was pressed.
  for (const char* text : {"", "12a", "99999999999"}) {
    log.clear();
    Type(dialog, 32960, text);
    // The focus starts on a different edit, so the check below can pass just when the failed read
    // moved it to 32960.
    Find<QLineEdit>(dialog, 32957)->setFocus();
    const int beeps = prompts.beeps;
    ASSERT_TRUE(Press(dialog, 32961));
    EXPECT_TRUE(log.empty()) << text;
    EXPECT_EQ(prompts.beeps, beeps + 1);
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(dialog, 32960)) << text;
  }

  // The switch goes at once, without the edits; unchecking sends the switch-off.
  log.clear();
  // Replaces the unreadable text left by the loop above. The same 5 is what the send to all units
  // further down carries in its low byte.
  Type(dialog, 32960, "5");
  // The first press checks the switch and the second unchecks it, which gives the ON command and
  // then the OFF command.
  ASSERT_TRUE(Press(dialog, 32956));
  ASSERT_TRUE(Press(dialog, 32956));
  EXPECT_EQ(log, (Log{unit + "OSDMENU=SPECIALJOINT_SWITCHON", unit + "OSDMENU=SPECIALJOINT_SWITCHOFF"}));

  // All units ("全部单元").
  log.clear();
  Find<QCheckBox>(dialog, 1029)->click();
  ASSERT_TRUE(Press(dialog, 32964));
  // The two blanks after "send" enclose an empty unit name, which is how the bench shows a command
  // addressed to all units, although the dialog was opened for u0-0.
  EXPECT_EQ(log, (Log{"send  AbnormaljointVSizeH8=0", "pause 100", "send  AbnormaljointVSizeL8=5"}));
  EXPECT_EQ(SplitSplicingValue(300), (std::array<std::int32_t, 2>{1, 44}));
}

TEST_F(ValueDialogs, EdgeBlendingSendsTheFrameWidthAndRefusesNegativesAndWidthsAboveAByte) {
  // Set before the dialog is built, so that its messages can be matched in English. The tests that
  // leave the language alone expect Chinese texts.
  services.language = "en";
  CZEMBEdgeBlendingDlg dialog(services, wall, "ZEMB_UNIT.u2-3");
  Activate(dialog);
  dialog_test::SavePicture(dialog, "edge_blending_dialog");
  Type(dialog, 32801, "12");
  Type(dialog, 32802, "255");
  // Each button sends the value of its own edit as a single command: 32803 the horizontal width,
  // 32804 the vertical one. 255 is the largest width that goes out.
  ASSERT_TRUE(Press(dialog, 32803));
  ASSERT_TRUE(Press(dialog, 32804));
  EXPECT_EQ(log, (Log{"send ZEMB_UNIT.u2-3 HFrameAdjust=12", "send ZEMB_UNIT.u2-3 VFrameAdjust=255"}));
  log.clear();
  Type(dialog, 32801, "-3");
  Type(dialog, 32802, "-1");
  ASSERT_TRUE(Press(dialog, 32803));
  ASSERT_TRUE(Press(dialog, 32804));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(prompts.messages, (Log{"H Frame value can't be minus!", "V Frame value can't be minus!"}));
  // The unit takes one byte: 256 would arrive as 0.
  prompts.messages.clear();
  Type(dialog, 32801, "256");
  Type(dialog, 32802, "70000");
  ASSERT_TRUE(Press(dialog, 32803));
  ASSERT_TRUE(Press(dialog, 32804));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(prompts.messages, (Log{"H Frame value can't be more than 255!", "V Frame value can't be more than 255!"}));
  Type(dialog, 32801, "x");
  // The vertical button is pressed while the horizontal edit holds no number, and the read still
  // fails on the horizontal one. The beep count of 1 covers the whole test, so the refusals with a
  // message above made no beep.
  ASSERT_TRUE(Press(dialog, 32804));
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(dialog, 32801));
  EXPECT_TRUE(log.empty());
}

TEST_F(ValueDialogs, CaptionsUpToSixtyFourUtf16UnitsGoOutWholeLongerOnesAreRefused) {
  CZEMBSubtitleDlg dialog(services, wall, "");
  auto* edit = Find<QPlainTextEdit>(dialog, 33011);
  EXPECT_EQ(edit->toPlainText(), "Welcome!");
  EXPECT_FALSE(Find<QComboBox>(dialog, 33008)->isEnabled());
  EXPECT_FALSE(Find<QComboBox>(dialog, 33009)->isEnabled());
  EXPECT_EQ(Find<QComboBox>(dialog, 33009)->currentText(), "开");
  EXPECT_EQ(sender.TargetUnit(), "") << "the frame gives no unit: every unit of the wall";
  dialog_test::SavePicture(dialog, "subtitle_dialog");

  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
  struct CAPTION_CASE {
    QString text;
    bool sent;
  };
  // The limit counts UTF-16 units, not characters or bytes: 62 letters and the face make 62 + 2 =
  // 64 and go out, 63 and the face make 65 and do not. The 64 Chinese characters pass although
  // they take 192 bytes in UTF-8. With a line break, 31 + 2 + 31 = 64 passes and 31 + 2 + 32 = 65
  // is refused.
  const CAPTION_CASE cases[] = {
      {QString(64, 'a'), true},
      {QString(65, 'a'), false},
      {QString(62, 'a') + face, true},
      {QString(63, 'a') + face, false},  // the pair straddles the limit: refused, not cut in half
      {QString(32, QChar(0x5B57)) + QString(32, QChar(0x5E55)), true},
      {QString(31, 'a') + "\n" + QString(31, 'b'), true},   // a line break counts as CR LF
      {QString(31, 'a') + "\n" + QString(32, 'b'), false},
  };
  for (const CAPTION_CASE& caption : cases) {
    SCOPED_TRACE(caption.text.toStdString());
    log.clear();
    units.actions.clear();
    prompts.messages.clear();
    edit->setPlainText(caption.text);
    ASSERT_TRUE(Press(dialog, 33012));
    if (caption.sent) {
      QString wire = caption.text;
      // The edit holds a line break as one "\n", while the command carries CR LF, so the expected
      // text is converted the same way.
      wire.replace("\n", "\r\n");
      EXPECT_EQ(log, (Log{"send  OSDMENU=SYSSETTING_IRADDR", "pause 30", "send  SubtitleDetails=" + wire.toStdString()}));
      // The address and the caption are one operator action.
      ASSERT_EQ(units.actions.size(), 2u);
      // Comparing the two numbers alone would also pass if both were 0, so the first is checked on
      // its own.
      EXPECT_NE(units.actions[0], 0u);
      EXPECT_EQ(units.actions[1], units.actions[0]);
      EXPECT_TRUE(prompts.messages.empty());
    } else {
      // The length is checked before the address command, so a refused caption leaves nothing half
      // sent.
      EXPECT_TRUE(log.empty());
      EXPECT_EQ(prompts.messages, (Log{"字幕长度不能超过64个字符"}));
    }
  }

  log.clear();
  auto* size = Find<QComboBox>(dialog, 33005);
  size->setCurrentIndex(size->findText("特大"));
  // Changing the index from code does not emit activated, which Qt keeps for a choice by the user,
  // so the test emits it itself.
  Q_EMIT size->activated(size->currentIndex());
  auto* position = Find<QComboBox>(dialog, 33010);
  position->setCurrentIndex(1);
  Q_EMIT position->activated(1);
  EXPECT_EQ(log, (Log{"send  SubtitleFontSize=3", "send  SubtitlePostion=1"}));
}

// Adds nothing to the fixture; it gives the address tests a suite name of their own.
class AddressDialog : public ValueDialogs {};

TEST_F(AddressDialog, SetsTheAddressAfterAConfirmationNamingTheTargetWithThePauses) {
  CZEMBAddrSettingDlg dialog(services, wall, "ZEMB_UNIT.u1-2");
  dialog_test::SavePicture(dialog, "addr_setting_dialog");
  Type(dialog, 32904, "1234");
  Type(dialog, 32905, "2");
  Type(dialog, 32906, "3");
  // The one prepared answer declines the first confirmation, so nothing is sent. The second press
  // asks again and goes through.
  prompts.answers = {false};
  ASSERT_TRUE(Press(dialog, 32907));
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(Press(dialog, 32907));
  // 2 is no string, so the braces build a list of two equal texts, one question for each press.
  // The question counts rows and columns from 1, so u1-2 appears as 02-03.
  EXPECT_EQ(prompts.questions,
            (Log{2, "确定要把拼墙“wall”的单元 02-03中机器码为 1234 的单元的地址设为第 2 行第 3 列吗？"}));
  const std::string unit = "send ZEMB_UNIT.u1-2 ";
  EXPECT_EQ(log, (Log{unit + "Machinecode=1234", "pause 100", unit + "OSDMENU=SYSSETTING_EXITMACHINECODEF25",
                      "pause 100", unit + "RowAddr=2", "pause 100", unit + "ColAddr=3"}));
}

TEST_F(AddressDialog, WithoutASelectedUnitEveryUnitIsAskedAfterAConfirmationNamingWallCodeAndAddress) {
  services.language = "en";
  CZEMBAddrSettingDlg dialog(services, wall, "");
  // 65535 and 15 are the largest machine code and row that are accepted, and column 1 is the
  // smallest.
  Type(dialog, 32904, "65535");
  Type(dialog, 32905, "15");
  Type(dialog, 32906, "1");
  ASSERT_TRUE(Press(dialog, 32907));
  EXPECT_EQ(prompts.questions,
            (Log{"Set the address of the unit with machine code 65535 among all units of wall \"wall\" to row 15, column 1?"}));
  EXPECT_EQ(log, (Log{"send  Machinecode=65535", "pause 100", "send  OSDMENU=SYSSETTING_EXITMACHINECODEF25",
                      "pause 100", "send  RowAddr=15", "pause 100", "send  ColAddr=1"}));
}

TEST_F(AddressDialog, NumbersOutsideTheirRangesBeepTakeTheFocusAndSendNothing) {
  CZEMBAddrSettingDlg dialog(services, wall, "ZEMB_UNIT.u1-2");
  Activate(dialog);
  struct ADDRESS_CASE {
    const char* code;
    const char* row;
    const char* column;
    int failing;
  };
  // The code must lie in 1 to 65535, the row and column in 1 to 15; the last number in a case is
  // the edit that must get the focus. 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to
  // 32 bits.
  const ADDRESS_CASE cases[] = {
      {"1", "16", "1", 32905}, {"1", "0", "1", 32905},     {"1", "", "1", 32905},    {"1", "-1", "1", 32905},
      {"65536", "1", "1", 32904}, {"0", "1", "1", 32904},  {"1", "1", "16", 32906},  {"1", "1", "a", 32906},
      {"4294967297", "1", "1", 32904},
  };
  for (const ADDRESS_CASE& address : cases) {
    SCOPED_TRACE(std::string(address.code) + "/" + address.row + "/" + address.column);
    Type(dialog, 32904, address.code);
    Type(dialog, 32905, address.row);
    Type(dialog, 32906, address.column);
    // Moves the focus to an edit other than the failing one, so that the check below proves the
    // dialog moved it.
    Find<QLineEdit>(dialog, address.failing == 32904 ? 32906 : 32904)->setFocus();
    const int beeps = prompts.beeps;
    ASSERT_TRUE(Press(dialog, 32907));
    EXPECT_EQ(prompts.beeps, beeps + 1);
    EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>(dialog, address.failing));
  }
  // The log and the questions are not cleared in the loop, so these checks cover each case: a bad
  // number stops the press before the operator is asked to confirm.
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(prompts.questions.empty());
}

}  // namespace
