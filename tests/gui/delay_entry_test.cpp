/*
 * Checks how a delay in milliseconds is written out in Chinese or English, and how it is split
 * into a count and a unit for editing and put together again. The unit is an index shared by the
 * functions and the combo box: 0 seconds, 1 minutes, 2 hours, 3 days. A delay has to fit into 32
 * unsigned bits, which ends at 4294967295 ms, a little under 50 days. The controls must be set up
 * with InitDelayControls before ReadDelay can read them.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "dialog_fixtures.h"
#include "gui/dialogs/delay_entry.h"

namespace {

struct DELAY_TEXT_CASE {
  std::uint32_t ms;
  const char* zh;
  const char* en;
};

TEST(DelayText, PiecesInBothLanguages) {
  // Parts that are zero are left out, a rest below one second is dropped, and each part ends with
  // a space.
  const DELAY_TEXT_CASE cases[] = {
      {0, "", ""},
      {999, "", ""},
      {1500, "1秒 ", "1Sec. "},
      {5000, "5秒 ", "5Sec. "},
      {90000, "1分 30秒 ", "1Min. 30Sec. "},
      {3600000, "1小时 ", "1Hour "},
      {86400000 + 300000, "1日 5分 ", "1Day 5Min. "},
      {2 * 86400000u + 3 * 3600000 + 4 * 60000 + 5000, "2日 3小时 4分 5秒 ", "2Day 3Hour 4Min. 5Sec. "},
      {4294967295u, "49日 17小时 2分 47秒 ", "49Day 17Hour 2Min. 47Sec. "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DelayText(c.ms, "chs"), c.zh) << c.ms;
    EXPECT_EQ(DelayText(c.ms, "en"), c.en) << c.ms;
  }
}

TEST(DelayEntry, ShowsTheLargestWholeUnit) {
  EXPECT_EQ(DelayEntryFrom(0), (DELAY_ENTRY_VALUE{3, 1})) << "the default delay is 3 minutes";
  // One whole minute fits, and the 30 seconds left over are not shown, so reading this entry back
  // would give 60000.
  EXPECT_EQ(DelayEntryFrom(90000), (DELAY_ENTRY_VALUE{1, 1}));
  EXPECT_EQ(DelayEntryFrom(5000), (DELAY_ENTRY_VALUE{5, 0}));
  EXPECT_EQ(DelayEntryFrom(500), (DELAY_ENTRY_VALUE{0, 0}));
  EXPECT_EQ(DelayEntryFrom(7200000), (DELAY_ENTRY_VALUE{2, 2}));
  EXPECT_EQ(DelayEntryFrom(3 * 86400000u), (DELAY_ENTRY_VALUE{3, 3}));
}

TEST(DelayEntry, ComputesIn64BitsAndRefusesWhatAStepCannotHold) {
  EXPECT_EQ(DelayFromEntry("5", 0), 5000u);
  EXPECT_EQ(DelayFromEntry("3", 1), 180000u);
  EXPECT_EQ(DelayFromEntry("2", 2), 7200000u);
  // 49 days are 4233600000 ms and still fit, while 50 days are 4320000000 and do not. For seconds
  // the limit lies between 4294967 and 4294968.
  EXPECT_EQ(DelayFromEntry("49", 3), 49u * 86400000u);
  EXPECT_EQ(DelayFromEntry("4294967", 0), 4294967000u);
  EXPECT_EQ(DelayFromEntry("5", 7), 5000u) << "no unit counts as seconds";
  EXPECT_EQ(DelayFromEntry("", 1), 0u) << "not a number counts as 0";
  EXPECT_EQ(DelayFromEntry("x", 1), 0u);
  // 50 days wrap round to about 7 hours in 32 bits; they are refused instead.
  EXPECT_EQ(DelayFromEntry("50", 3), std::nullopt);
  EXPECT_EQ(DelayFromEntry("4294968", 0), std::nullopt);
  EXPECT_EQ(DelayFromEntry("99999999999999999999999", 0), std::nullopt);
}

TEST(DelayEntry, ControlsTakeDigitsOnlyAndReadBack) {
  gui_test::App();
  QWidget owner;
  auto* count = new QLineEdit(&owner);
  auto* unit = new QComboBox(&owner);
  CZEMBSetDelay entry;
  entry.InitDelayControls(count, unit, 0, "en");
  EXPECT_EQ(count->text(), "3");
  EXPECT_EQ(unit->currentText(), "Min.");
  ASSERT_EQ(unit->count(), 4);
  EXPECT_EQ(unit->itemText(3), "Day");

  count->clear();
  // Typed key by key, as an operator would: the letter and the minus sign are dropped, and 12
  // minutes give 720000 ms.
  QTest::keyClicks(count, "1a-2");
  EXPECT_EQ(count->text(), "12");
  EXPECT_EQ(entry.ReadDelay(), 720000u);
  unit->setCurrentIndex(3);
  count->setText("50");
  EXPECT_EQ(entry.ReadDelay(), std::nullopt);

  entry.InitDelayControls(count, unit, 90000, "chs");
  EXPECT_EQ(count->text(), "1");
  EXPECT_EQ(unit->currentText(), QString::fromUtf8("分"));
}

}  // namespace
