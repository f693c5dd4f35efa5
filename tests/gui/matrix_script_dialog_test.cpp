/*
 * Tests the dialog in which operators edit a matrix's switching script, and the trial run and
 * compile check behind it. The dialog puts two code fragments and two delays into a fixed script
 * frame, which GoldenScript writes out independently, so a saved script is compared byte for byte.
 * A save compiles the script, asks and then stores it; a test button builds the script, runs it
 * and shows the first command as text and hex. The fakes in services hold the answers and record
 * questions, messages and stored scripts.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialog_fixtures.h"
#include "gui/dialogs/matrix_script_dialog.h"
#include "gui/dialogs/matrix_script_trial.h"

namespace {

// The script frame, piece by piece as it is written down for the operators.
std::string GoldenScript(bool more, const std::string& cmdDelay, const std::string& switchDelay,
                         const std::string& oneToOne, const std::string& oneToMore) {
  // Each fragment is followed by this separator in the generated code, which is how the commands
  // of several inputs or outputs are told apart.
  std::string s = "const string sp = '^-^';\r\n";
  s += more ? "const bool bMore = true;\r\n" : "const bool bMore = false;\r\n";
  s += "const uint nCmdDelay = " + cmdDelay + ";\r\n";
  s += "const uint nSwitchDelay = " + switchDelay + ";\r\n";
  const std::string head =
      "\r\nvoid make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs_array, string &out code)"
      "\t{\t\tcode = '';\t\tstring str;\t\tuint8 check = 0; \t\tconst auto len_input = inputs.length();\t\tauto len = "
      "outputs_array.length();\t\tif (len_input < len)\t\t{\t\t\tlen = len_input;\t\t}\t\t\t\tif (!bMore)\t\t{\t\t\tfor "
      "(uint i = 0; i < len; ++i)\t\t\t{\t\t\t\tauto input = inputs[i];\t\t\t\tauto @outputs = outputs_array[i];\t\t\t\t"
      "const auto len_output = outputs.length();\t\t\t\tfor (uint o = 0; o < len_output; ++o)\t\t\t\t{\r\nauto output = "
      "outputs[o];";
  // The literals are joined without anything between them, so the lengths here and below catch a
  // tab or blank lost in editing before a long comparison fails.
  EXPECT_EQ(head.size(), 515u);
  s += head;
  // The fragment goes in unchanged between its marker lines, and the dialog gets the same text
  // back when it reads a stored script.
  s += "\r\n{//begin_one_to_one\r\n" + oneToOne + "\r\n}//end_one_to_one";
  const std::string middle =
      "\r\ncode += sp;\t\t\t\t}\t\t\t}\t\t}\t\telse\t\t{\t\t\tfor (uint i = 0; i < len; ++i)\t\t\t{\t\t\t\tauto input = "
      "inputs[i];\t\t\t\tauto @outputs = outputs_array[i];\r\nconst auto len_output = outputs.length();\r\n";
  EXPECT_EQ(middle.size(), 180u);
  s += middle;
  s += "\r\n{//begin_one_to_more\r\n" + oneToMore + "\r\n}//end_one_to_more";
  s += "\r\ncode += sp;\t\t\t}\t\t}\t}\r\n";
  return s;
}

constexpr const char* kOneToOne = "code += mem(0x41); code += mem(output);";
// With input 1 and outputs 2, 3 and 4 this yields 01 02 03 04. It relies on outputs and
// len_output, which the frame declares.
constexpr const char* kOneToMore = "code += mem(input);\r\nfor (uint o = 0; o < len_output; ++o) code += mem(outputs[o]);";

// Opens the dialog over fake services that know three models. Controls are found by number: 1040
// is the model, 1036 and 1037 the delays, 1032 and 1042 the two fragments, 1008 and 1009 the
// result as text and hex.
class MatrixScriptDialogTest : public testing::Test {
 protected:
  explicit MatrixScriptDialogTest(std::string language = "chs") : services(std::move(language)) {
    services.scripts.models = {"MX-16", "MX-32", "VGA-8"};
    dialog = std::make_unique<CZEMBMatrixScriptDlg>(nullptr, services.services);
    dialog->show();
  }
  template <typename T = QLineEdit>
  T* Control(int id) {
    return dialog->findChild<T*>("idc" + QString::number(id));
  }
  void SetCode(int id, const std::string& text) { Control<QPlainTextEdit>(id)->setPlainText(QString::fromStdString(text)); }
  std::string Code(int id) { return Control<QPlainTextEdit>(id)->toPlainText().toStdString(); }
  void Click(int id) { QTest::mouseClick(Control<QPushButton>(id), Qt::LeftButton); }
  QTableWidget* Models() { return Control<QTableWidget>(1031); }
  std::vector<std::string> ModelRows() {
    std::vector<std::string> rows;
    for (int r = 0; r < Models()->rowCount(); ++r) rows.push_back(Models()->item(r, 0)->text().toStdString());
    return rows;
  }

  // Declared before the dialog, so it is destroyed after it: the dialog works on these services
  // until its end.
  gui_test::DialogServicesFixture services;
  std::unique_ptr<CZEMBMatrixScriptDlg> dialog;
};

TEST_F(MatrixScriptDialogTest, OpensWithTheModelsAndDefaults) {
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("编辑矩阵切换脚本"));
  EXPECT_EQ(ModelRows(), (std::vector<std::string>{"MX-16", "MX-32", "VGA-8"}));
  EXPECT_EQ(Models()->horizontalHeaderItem(0)->text(), QString::fromUtf8("矩阵型号"));
  EXPECT_EQ(Models()->selectionModel()->selectedRows().front().row(), 0);
  EXPECT_EQ(Control(1040)->text(), "MX-16") << "the highlighted model is shown";
  // 1033 and 1034 are input and output of the one-to-one test, 1043 and 1044 input and outputs of
  // the one-to-more test.
  const std::pair<int, const char*> defaults[] = {{1036, "50"}, {1037, "0"}, {1033, "1"},
                                                  {1034, "2"},  {1043, "1"}, {1044, "2,3,4"}};
  for (const auto& [id, text] : defaults) EXPECT_EQ(Control(id)->text(), text) << id;
  EXPECT_TRUE(Control<QPushButton>(1039)->isHidden());
  EXPECT_FALSE(Control<QPushButton>(1039)->isEnabled());
  EXPECT_EQ(Control<QPushButton>(1)->text(), QString::fromUtf8("保存脚本"));
  EXPECT_EQ(Control<QPushButton>(2)->text(), QString::fromUtf8("关闭"));
}

// The model highlighted at the start is shown with its stored script at once, as a click shows it, and its
// whole name fits the model field.
TEST_F(MatrixScriptDialogTest, OpensShowingTheHighlightedModelsScriptAndItsWholeName) {
  // Models the new store carries, short to long.
  for (const std::string& name : {std::string("Creator"), std::string("ChunZhongKeJi"), std::string("KARMER VP-88ETH"),
                                  std::string("BoXinZhiYuan RGB1608")}) {
    // The fixture's dialog has already opened on its own models, so each name gets fresh services
    // and a second dialog that sees the stored script at its start.
    gui_test::DialogServicesFixture own("chs");
    own.scripts.models = {name, "MX-32"};
    own.scripts.stored = {{name, GoldenScript(true, "120", "7", kOneToOne, kOneToMore)}};
    CZEMBMatrixScriptDlg opened(nullptr, own.services);
    opened.show();
    auto* model = opened.findChild<QLineEdit*>("idc1040");
    EXPECT_EQ(model->text().toStdString(), name);
    EXPECT_EQ(opened.findChild<QLineEdit*>("idc1036")->text(), "120");
    EXPECT_EQ(opened.findChild<QLineEdit*>("idc1037")->text(), "7");
    EXPECT_EQ(opened.findChild<QPlainTextEdit*>("idc1032")->toPlainText().toStdString(), kOneToOne);
    EXPECT_EQ(opened.findChild<QPlainTextEdit*>("idc1009")->toPlainText(), "") << "no test runs at the start";
    // The letter at the field's left edge is the name's first, as opened and with the cursor after its last
    // letter (a field too narrow scrolls the first letters out). A line edit scrolls when it paints.
    const QPoint leftEdge(model->contentsRect().left() + 3, model->height() / 2);
    model->grab();
    EXPECT_EQ(model->cursorPositionAt(leftEdge), 0) << name;
    model->end(false);
    model->grab();
    EXPECT_EQ(model->cursorPositionAt(leftEdge), 0) << name << ": the field cannot show it whole";
    if (name == "BoXinZhiYuan RGB1608") gui_test::SaveDialogPicture(opened, "matrix_script_dialog_opened");
  }
}

// Blanks around the model and the fragment are trimmed before saving. On saving, bMore follows the
// one-to-more field: empty gives false, filled gives true.
TEST_F(MatrixScriptDialogTest, SavesTheGoldenScriptForBothOutputSettings) {
  Control(1040)->setText("  MX-16 ");
  SetCode(1032, "  " + std::string(kOneToOne) + "\r\n");
  Click(1);
  ASSERT_EQ(services.scripts.sets.size(), 1u);
  EXPECT_EQ(services.notifier.questions, std::vector<std::string>{"确定要保存矩阵[MX-16]切换脚本？"});
  EXPECT_EQ(services.scripts.sets[0], (MATRIX_SCRIPT_ROWS{{"MX-16", GoldenScript(false, "50", "0", kOneToOne, "")}}));

  // An empty delay is saved as 0, and 0030 as 30 without its leading zeros.
  Control(1036)->setText("");
  Control(1037)->setText("0030");
  SetCode(1042, kOneToMore);
  Click(1);
  ASSERT_EQ(services.scripts.sets.size(), 2u);
  // The text field hands out bare line feeds, yet the golden fragment has carriage returns too, so
  // the dialog has to put them back when it builds the script.
  EXPECT_EQ(services.scripts.sets[1][0].second, GoldenScript(true, "0", "30", kOneToOne, kOneToMore));
  EXPECT_TRUE(CheckScriptCompiles(services.scripts.sets[1][0].second));
  EXPECT_EQ(ModelRows().size(), 3u) << "a stored model gets no second row";
  EXPECT_TRUE(dialog->isVisible()) << "saving does not close the dialog";
}

TEST_F(MatrixScriptDialogTest, SaveRefusalsAndANewModelRow) {
  Control(1040)->setText("");
  Click(1);
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{"请输入矩阵型号！"});
  // A widget has the focus only in the active window, and a test platform may activate none, so
  // the focus counts only where the window is active.
  EXPECT_TRUE(Control(1040)->hasFocus() || !dialog->isActiveWindow());

  Control(1040)->setText("mx-16");
  SetCode(1032, "this is not a script");
  Click(1);
  EXPECT_EQ(services.notifier.messages.back(), "脚本有错，请修改后再保存！");
  EXPECT_TRUE(services.notifier.questions.empty());

  SetCode(1032, kOneToOne);
  services.notifier.answer = false;
  Click(1);
  EXPECT_TRUE(services.scripts.sets.empty()) << "cancelled";

  services.notifier.answer = true;
  services.scripts.setResult = {0x2001, result_module::kServer};
  Control(1040)->setText("NEW-4");
  Click(1);
  EXPECT_EQ(services.notifier.messages.back(), "切换脚本保存失败！");
  // The new row waits for the store's success: a failed save leaves the three rows.
  EXPECT_EQ(ModelRows().size(), 3u);

  services.scripts.setResult = {};
  Click(1);
  EXPECT_EQ(ModelRows().front(), "NEW-4") << "a new model goes on top";
  // mx-16 differs from the listed MX-16 in case only, so the four rows, three old and NEW-4, stay
  // four.
  Control(1040)->setText("mx-16");
  Click(1);
  EXPECT_EQ(ModelRows().size(), 4u) << "models compare without case";
}

TEST_F(MatrixScriptDialogTest, ClickingAModelReadsItsScriptBack) {
  // The script is stored as mx-32 while the row reads MX-32, so the two have to match without
  // regard to case.
  services.scripts.stored = {{"mx-32", GoldenScript(true, "120", "7", kOneToOne, kOneToMore)},
                             {"VGA-8", "// no constants, no blocks"}};
  dialog->ModelClicked(1);
  EXPECT_EQ(Control(1040)->text(), "MX-32");
  EXPECT_EQ(Control(1036)->text(), "120");
  EXPECT_EQ(Control(1037)->text(), "7");
  EXPECT_EQ(Code(1032), kOneToOne);
  EXPECT_EQ(Code(1042), QString::fromStdString(kOneToMore).replace("\r\n", "\n").toStdString());
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "41 02") << "the one-to-one test ran";

  // A script without the constants and blocks gives delays of 0 and empty fragments, not what the
  // last model left there.
  dialog->ModelClicked(2);
  EXPECT_EQ(Control(1036)->text(), "0");
  EXPECT_EQ(Control(1037)->text(), "0");
  EXPECT_EQ(Code(1032), "");

  // A real click on an empty part of the list runs the test on the fields as they are.
  SetCode(1032, "code += mem(0x42);");
  Control<QPlainTextEdit>(1009)->clear();
  // Five pixels above the lower edge lies below the three rows. No row is hit, so VGA-8 and the
  // edited fragment stay and only the test runs, giving 42.
  QTest::mouseClick(Models()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, Models()->viewport()->height() - 5));
  EXPECT_EQ(Control(1040)->text(), "VGA-8");
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "42");
}

TEST_F(MatrixScriptDialogTest, TestRunsShowTheFirstCommandInTextAndHex) {
  SetCode(1032, "code += mem(0x41); code += chr(13);");
  Click(1035);
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "41 0D");
  EXPECT_TRUE(Control<QPlainTextEdit>(1008)->toPlainText().startsWith("A"));

  // One command per input: the outputs list skips its blanks and empty entries.
  SetCode(1042, kOneToMore);
  // Blank entries drop out and leave 2, 3 and 4; with input 1 the fragment then gives 01 02 03 04.
  Control(1044)->setText("2,, 3,  4,");
  Click(1045);
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "01 02 03 04");
  gui_test::SaveDialogPicture(*dialog, "matrix_script_dialog");
  // Other entries are read as numbers: text without digits becomes 0, and -1 wraps round to
  // 0xFFFFFFFF in 32 unsigned bits.
  EXPECT_EQ(ParseTestOutputs("2,x"), (std::vector<std::uint32_t>{2, 0}));
  EXPECT_EQ(ParseTestOutputs(",, -1,+5"), (std::vector<std::uint32_t>{0xFFFFFFFFu, 5}));

  // A test input that is not a number: a beep, the focus there, no test.
  Control<QPlainTextEdit>(1009)->clear();
  Control(1033)->setText("");
  Click(1035);
  EXPECT_EQ(services.beeper.beeps, 1);
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "");

  // A fragment that throws or does not compile leaves both results empty.
  Control(1033)->setText("1");
  // This one compiles and throws when it runs, as the array is empty and index 5 lies outside it.
  SetCode(1032, "array<uint> a; code += mem(a[5]);");
  Click(1035);
  EXPECT_EQ(Control<QPlainTextEdit>(1008)->toPlainText(), "");
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "");
}

TEST_F(MatrixScriptDialogTest, AFragmentThatNeverEndsIsStopped) {
  // The first run gets a limit of 50 milliseconds from the test; the second goes through the
  // button with the dialog's own limit and has to end in a message.
  const MATRIX_SCRIPT_TRIAL trial = RunScriptTest(
      GoldenScript(false, "0", "0", "while (true) { check++; }", ""), 1, {2}, std::chrono::milliseconds(50));
  EXPECT_EQ(trial.outcome, MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut);
  EXPECT_TRUE(trial.command.empty());

  SetCode(1032, "while (true) { check++; }");
  Click(1035);
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{"脚本运行超时，已停止！"});
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "");
}

TEST_F(MatrixScriptDialogTest, TrialsAndTheStoreCheckKeepTheRunnersBounds) {
  // A global initialiser runs when the script is built: one that never ends is stopped, in the check before
  // storing as in a trial.
  const std::string forever = "uint Forever() { while (true) {} return 0; }\r\nuint x = Forever();\r\n" +
                              GoldenScript(false, "0", "0", kOneToOne, "");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(CheckScriptCompiles(forever));
  EXPECT_EQ(RunScriptTest(forever, 1, {2}, std::chrono::milliseconds(50)).outcome,
            MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

  // A fragment that doubles a text without end stops at the memory limit (given time enough that no busy
  // machine stops it by time first).
  const MATRIX_SCRIPT_TRIAL doubling = RunScriptTest(
      GoldenScript(false, "0", "0", "code = 'x'; while (true) code += code;", ""), 1, {2}, std::chrono::minutes(2));
  // kFailed, not kTimedOut, tells that memory ran out first. The text doubles each round, 1, 2, 4
  // and so on, so 30 rounds would make it a gigabyte.
  EXPECT_EQ(doubling.outcome, MATRIX_SCRIPT_TRIAL::OUTCOME::kFailed);

  // Parentheses nested 5000 deep would overflow the compiler's stack: the script is refused on saving.
  Control(1040)->setText("MX-16");
  SetCode(1032, "uint deep = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";");
  Click(1);
  EXPECT_EQ(services.notifier.messages.back(), "脚本有错，请修改后再保存！");
  EXPECT_TRUE(services.scripts.sets.empty());
}

// A fragment may close the frame's braces and declare what it likes, such as a class whose name crashes the
// script compiler: the test and the check before storing end its script process, not the window, and say why.
TEST_F(MatrixScriptDialogTest, AFragmentThatCrashesTheCompilerEndsItsProcessAndTheDialogSaysWhy) {
  // The five closing braces end the fragment's block, the two loops, the if and make_code, so the
  // class stands at the top level; f then opens five for the frame's own closing braces to use.
  const std::string crash = "}}}}}\r\nclass " + std::string(100, 'C') + " { uint x; }\r\nvoid f() {{{{{";
  const std::string said = "脚本进程异常结束 (the script process died with signal 6 (Aborted))";
  const MATRIX_SCRIPT_TRIAL trial = RunScriptTest(GoldenScript(false, "0", "0", crash, ""), 1, {2});
  EXPECT_EQ(trial.outcome, MATRIX_SCRIPT_TRIAL::OUTCOME::kEnded);
  EXPECT_EQ(trial.reason, "the script process died with signal 6 (Aborted)");

  SetCode(1032, crash);
  Click(1035);
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{said});
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "");
  Control(1040)->setText("MX-16");
  Click(1);
  EXPECT_EQ(services.notifier.messages.back(), "脚本有错，请修改后再保存！\n" + said);
  EXPECT_TRUE(services.scripts.sets.empty());
  gui_test::SaveDialogPicture(*dialog, "matrix_script_dialog_crash");

  // The next test runs in a process of its own, as always.
  SetCode(1032, kOneToOne);
  Click(1035);
  EXPECT_EQ(Control<QPlainTextEdit>(1009)->toPlainText(), "41 02");
}

TEST_F(MatrixScriptDialogTest, DelayAndChannelFieldsTakeDigitsOnly) {
  // The outputs field 1044 is left out, since it takes a list with commas. Of the keys typed here
  // the semicolon, the blank, x and the minus are dropped, which leaves 123.
  for (int id : {1036, 1037, 1033, 1034, 1043}) {
    Control(id)->clear();
    QTest::keyClicks(Control(id), "1;2 x-3");
    EXPECT_EQ(Control(id)->text(), "123") << id;
  }
  // The delays reach the script as numbers.
  Control(1036)->setText("0042");
  // Here the argument decides bMore, 1 for false and 2 for true; the one-to-more field is empty in
  // both calls.
  const std::optional<std::string> script = dialog->BuildScript(1);
  ASSERT_TRUE(script);
  EXPECT_NE(script->find("const uint nCmdDelay = 42;\r\n"), std::string::npos);
  EXPECT_NE(script->find("const bool bMore = false;"), std::string::npos);
  EXPECT_NE(dialog->BuildScript(2)->find("const bool bMore = true;"), std::string::npos);
}

// The row goes last: first the question, then the store's delete, and only its success removes the
// row, so the list and the store stay in step.
TEST_F(MatrixScriptDialogTest, DeleteRemovesRowsOnlyAfterAConfirmedSuccessfulDelete) {
  Models()->selectRow(1);
  services.notifier.answer = false;
  Click(1046);
  EXPECT_EQ(services.notifier.questions, std::vector<std::string>{"删除矩阵型号：MX-32"});
  EXPECT_TRUE(services.scripts.deletes.empty());
  EXPECT_EQ(ModelRows().size(), 3u) << "cancelled: the row stays";

  services.notifier.answer = true;
  services.scripts.deleteResult = {0x2001, result_module::kServer};
  Click(1046);
  EXPECT_EQ(services.scripts.deletes.size(), 1u);
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{"切换脚本删除失败！"});
  EXPECT_EQ(ModelRows().size(), 3u) << "failed: the row stays";

  services.scripts.deleteResult = {};
  Click(1046);
  EXPECT_EQ(services.scripts.deletes.back(), std::vector<std::string>{"MX-32"});
  EXPECT_EQ(ModelRows(), (std::vector<std::string>{"MX-16", "VGA-8"}));

  Models()->clearSelection();
  Click(1046);
  EXPECT_EQ(services.notifier.questions.size(), 3u) << "nothing selected, nothing asked";
}

// The result is the close button's number 2, not Qt's own 0 for rejected or 1 for accepted.
TEST_F(MatrixScriptDialogTest, CloseEndsWithTwo) {
  Click(2);
  EXPECT_EQ(dialog->result(), 2);
}

// The base constructor already builds the dialog, so the language is passed up to it.
class MatrixScriptDialogEnglishTest : public MatrixScriptDialogTest {
 protected:
  MatrixScriptDialogEnglishTest() : MatrixScriptDialogTest("en") {}
};

TEST_F(MatrixScriptDialogEnglishTest, EnglishTexts) {
  EXPECT_EQ(Models()->horizontalHeaderItem(0)->text(), "Matrix Model");
  Control(1040)->setText("MX-16");
  SetCode(1032, kOneToOne);
  Click(1);
  EXPECT_EQ(services.notifier.questions, std::vector<std::string>{"Confirm save matrix [MX-16] protocol script?"});
}

}  // namespace
