/*
 * Edits the switching scripts of matrix models, tries them out and keeps them in the script store.
 * A click on a model loads its stored script, split into two delays and two code fields, and runs
 * the one-to-one test at once. ScriptText puts the fields together again, for storing or for one
 * of the two tests. Saving first has the script compiled and the operator confirm, and the dialog
 * stays open afterwards. The tests run the fields as they stand, saved or not, and show the
 * command as characters and as hex.
 */
#include "gui/dialogs/matrix_script_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QFontMetrics>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

#include "core/code_page.h"
#include "core/string_utils.h"
#include "core/type_codes.h"
#include "devctrl/matrix_commands.h"
#include "devctrl/matrix_script_template.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/matrix_script_trial.h"
#include "platform/text.h"

namespace {

// Nine digits reach at most 999999999, which fits 32 bits, so a delay typed in full never
// overflows. The fields' width is derived from it too.
constexpr int kDelayDigits = 9;

// The editors end their lines with a line feed alone; scripts end them with CR LF.
std::string ScriptLines(const QString& text) {
  // Existing CR LF pairs are first reduced to LF; otherwise the second step would turn them into
  // CR CR LF. "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
  QString lines = text;
  lines.replace("\r\n", "\n").replace('\n', "\r\n");
  return lines.toStdString();
}

// The whole text, apart from the blanks trimmed off, must be a number that fits 32 bits. "007"
// gives 7; an empty text, "12a", "+5" and 4294967296 give nullopt.
std::optional<std::uint32_t> ParseScriptNumber(std::string_view text) {
  const std::string digits = TrimmedText(text);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// A delay goes into the script's source as a number the dialog printed, never as typed text.
std::string ScriptDelayText(const QLineEdit* edit) {
  // The number is printed afresh: "0050" becomes "50", and an empty or unreadable field becomes
  // "0".
  const std::optional<std::uint32_t> value = ParseScriptNumber(edit->text().toStdString());
  return value ? std::to_string(*value) : "0";
}

QLineEdit* DigitsEdit(QWidget* owner, const char* name, int maxLength) {
  auto* edit = new QLineEdit(owner);
  edit->setObjectName(name);
  // The validator holds back typed characters only. Text set by the program, such as a delay from
  // a stored script, is not held to it, so the fields are still parsed when read.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  edit->setMaxLength(maxLength);
  return edit;
}

QPlainTextEdit* CodeEdit(QWidget* owner, const char* name) {
  auto* edit = new QPlainTextEdit(owner);
  edit->setObjectName(name);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  return edit;
}

// The command's bytes as characters of the legacy code page, each byte on its own where they are not.
QString CommandAsText(const std::string& command) {
  std::string text;
  // The Latin-1 fallback gives one character for each byte, so a command of arbitrary bytes still
  // shows in full.
  if (AnsiToWide(text, command)) return QString::fromStdString(text);
  return QString::fromLatin1(command.data(), static_cast<qsizetype>(command.size()));
}

}  // namespace

std::vector<std::uint32_t> ParseTestOutputs(std::string_view text) {
  std::vector<std::uint32_t> outputs;
  // Nothing is refused here, unlike in ReadChannel: each piece the split yields becomes one
  // output, in order and with repeats, so "2,3,3" gives 2, 3, 3.
  for (const std::string& piece : SplitNonEmpty(text, ',')) {
    outputs.push_back(static_cast<std::uint32_t>(ParseLeadingInt(piece)));
  }
  return outputs;
}

CZEMBMatrixScriptDlg::CZEMBMatrixScriptDlg(QWidget* owner, const DIALOG_SERVICES& services)
    : QDialog(owner), services_(services) {
  BuildControls();
  const std::vector<std::string> models = services_.scripts->EnumMatrixModels();
  for (const std::string& model : models) {
    const int row = models_->rowCount();
    models_->insertRow(row);
    models_->setItem(row, 0, ReadOnlyCell(model));
  }
  FitFieldWidths(models);
  // These values are set before a model is shown, so that the delays of its script replace them.
  // They remain when the list is empty.
  cmdDelay_->setText("50");
  switchDelay_->setText("0");
  oneInput_->setText("1");
  oneOutput_->setText("2");
  moreInput_->setText("1");
  moreOutputs_->setText("2,3,4");
  // The first model is highlighted and shown with its script, as a click on it would show it.
  if (models_->rowCount() > 0) {
    // Selecting a row by code loads nothing, as only a mouse click does that, hence the direct
    // call of ShowModel. It also skips the test run that a click would start.
    models_->selectRow(0);
    ShowModel(0);
  }
}

const char* CZEMBMatrixScriptDlg::Text(const UI_TEXT_PAIR& pair) const {
  return PickUiText(pair, services_.language);
}

void CZEMBMatrixScriptDlg::BuildControls() {
  setWindowTitle(QString::fromUtf8("编辑矩阵切换脚本"));
  models_ = MakeReportList(this, "idc1031", {Text({"矩阵型号", "Matrix Model"})}, {});
  models_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  models_->setShowGrid(false);
  models_->setMaximumWidth(200);
  // A table's mouse events go to its viewport, so the filter has to sit there and not on the table
  // itself.
  models_->viewport()->installEventFilter(this);

  model_ = new QLineEdit(this);
  model_->setObjectName("idc1040");
  auto* remove = MakeDialogButton(this, "删除", 1046);
  cmdDelay_ = DigitsEdit(this, "idc1036", kDelayDigits);
  switchDelay_ = DigitsEdit(this, "idc1037", kDelayDigits);

  auto* oneGroup = new QGroupBox(QString::fromUtf8("一切一"), this);
  oneToOne_ = CodeEdit(oneGroup, "idc1032");
  oneInput_ = DigitsEdit(oneGroup, "idc1033", 10);
  oneOutput_ = DigitsEdit(oneGroup, "idc1034", 10);
  auto* oneTest = MakeDialogButton(oneGroup, "测试", 1035);
  auto* moreGroup = new QGroupBox(QString::fromUtf8("一切多"), this);
  oneToMore_ = CodeEdit(moreGroup, "idc1042");
  moreInput_ = DigitsEdit(moreGroup, "idc1043", 10);
  moreOutputs_ = new QLineEdit(moreGroup);
  moreOutputs_->setObjectName("idc1044");
  auto* moreTest = MakeDialogButton(moreGroup, "测试", 1045);
  auto* resultGroup = new QGroupBox(QString::fromUtf8("测试结果"), this);
  resultText_ = CodeEdit(resultGroup, "idc1008");
  resultHex_ = CodeEdit(resultGroup, "idc1009");
  resultText_->setMaximumHeight(60);
  resultHex_->setMaximumHeight(60);
  auto* advanced = MakeDialogButton(this, "高级", 1039);
  advanced->hide();
  advanced->setEnabled(false);
  auto* save = MakeDialogButton(this, "保存脚本", 1);
  auto* close = MakeDialogButton(this, "关闭", 2);

  // Both groups get the same row of channels and test button. The row starts without a parent;
  // addLayout then gives it to the group's layout.
  const auto testRow = [](QWidget* group, QLineEdit* input, QLineEdit* output, QPushButton* test) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("输入通道："), group));
    row->addWidget(input);
    row->addWidget(new QLabel(QString::fromUtf8("输出通道："), group));
    row->addWidget(output);
    row->addWidget(test);
    return row;
  };
  auto* oneLayout = new QVBoxLayout(oneGroup);
  oneLayout->addWidget(oneToOne_);
  oneLayout->addLayout(testRow(oneGroup, oneInput_, oneOutput_, oneTest));
  auto* moreLayout = new QVBoxLayout(moreGroup);
  moreLayout->addWidget(oneToMore_);
  moreLayout->addLayout(testRow(moreGroup, moreInput_, moreOutputs_, moreTest));
  auto* resultLayout = new QGridLayout(resultGroup);
  resultLayout->addWidget(new QLabel(QString::fromUtf8("文本字符："), resultGroup), 0, 0);
  resultLayout->addWidget(resultText_, 0, 1);
  resultLayout->addWidget(new QLabel(QString::fromUtf8("十六进制："), resultGroup), 1, 0);
  resultLayout->addWidget(resultHex_, 1, 1);

  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QString::fromUtf8("型号:"), this));
  head->addWidget(model_, 1);
  head->addWidget(remove);
  head->addWidget(new QLabel(QString::fromUtf8("指令延时："), this));
  head->addWidget(cmdDelay_);
  head->addWidget(new QLabel("ms", this));
  head->addWidget(new QLabel(QString::fromUtf8("矩阵延时："), this));
  head->addWidget(switchDelay_);
  head->addWidget(new QLabel("ms", this));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(advanced);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* right = new QVBoxLayout;
  right->addLayout(head);
  right->addWidget(oneGroup, 1);
  right->addWidget(moreGroup, 1);
  right->addWidget(resultGroup);
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(models_);
  layout->addLayout(right, 1);
  // Not resizable: a fixed size like the template's 455 x 399 dialog units.
  setFixedSize(860, 640);

  // The save button leads to the overridden accept, which stores the script but does not close the
  // dialog; closing goes through reject.
  connect(save, &QPushButton::clicked, this, &CZEMBMatrixScriptDlg::accept);
  connect(close, &QPushButton::clicked, this, &CZEMBMatrixScriptDlg::reject);
  connect(remove, &QPushButton::clicked, this, &CZEMBMatrixScriptDlg::Delete);
  connect(oneTest, &QPushButton::clicked, this, &CZEMBMatrixScriptDlg::TestOneToOne);
  connect(moreTest, &QPushButton::clicked, this, &CZEMBMatrixScriptDlg::TestOneToMore);
}

void CZEMBMatrixScriptDlg::FitFieldWidths(const std::vector<std::string>& models) {
  // A line edit's frame and inner margins beside its text.
  constexpr int kEditChrome = 12;
  constexpr int kModelMinChars = 16, kModelMaxChars = 32;
  const QFontMetrics metrics(model_->font());
  // The field is as wide as the longest model name, but at least 16 and at most 32 average
  // characters. With an average of 8 pixels that is 128 to 256: a longest name of 200 pixels gives
  // 200 + 12 = 212, one of 400 gives 256 + 12 = 268.
  int text = metrics.averageCharWidth() * kModelMinChars;
  for (const std::string& model : models) text = std::max(text, metrics.horizontalAdvance(QString::fromStdString(model)));
  model_->setMinimumWidth(std::min(text, metrics.averageCharWidth() * kModelMaxChars) + kEditChrome);
  const int delay = metrics.horizontalAdvance(QString(kDelayDigits, QChar('0'))) + kEditChrome;
  cmdDelay_->setMaximumWidth(delay);
  switchDelay_->setMaximumWidth(delay);
}

bool CZEMBMatrixScriptDlg::eventFilter(QObject* watched, QEvent* event) {
  // Only a click loads a model's script; moving the selection with the keys does not.
  if (watched == models_->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The event's position is relative to the viewport, which is what indexAt expects. A click
    // below the last row gives -1.
    const QModelIndex index = models_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    ModelClicked(index.isValid() ? index.row() : -1);
  }
  // The event is passed on, so the table still handles the click itself.
  return QDialog::eventFilter(watched, event);
}

// Mode 0 builds the script to be stored, 1 the one for the one-to-one test and 2 the one for the
// one-to-more test.
std::string CZEMBMatrixScriptDlg::ScriptText(int mode) const {
  MATRIX_SCRIPT_FIELDS fields;
  fields.cmdDelay = ScriptDelayText(cmdDelay_);
  fields.switchDelay = ScriptDelayText(switchDelay_);
  fields.oneToOne = ScriptLines(oneToOne_->toPlainText());
  fields.oneToMore = ScriptLines(oneToMore_->toPlainText());
  // A stored script takes the one-to-more form only if that field holds more than blanks. The
  // tests choose their form by mode alone, whatever the field holds.
  const bool more = mode == 0 ? !TrimmedText(fields.oneToMore).empty() : mode == 2;
  return BuildMatrixScriptText(fields, more);
}

std::optional<std::string> CZEMBMatrixScriptDlg::BuildScript(int mode) const {
  std::string script = ScriptText(mode);
  // Only the script to be stored is compiled as a check; the test modes come back unchecked.
  if (mode == 0 && !CheckScriptCompiles(script)) return std::nullopt;
  return script;
}

// The reverse of ScriptText: what is loaded here is what the next test or save reads back from the
// fields.
void CZEMBMatrixScriptDlg::LoadScriptFields(const std::string& script) {
  const MATRIX_SCRIPT_FIELDS fields = ReadMatrixScriptFields(script);
  cmdDelay_->setText(QString::fromStdString(fields.cmdDelay));
  switchDelay_->setText(QString::fromStdString(fields.switchDelay));
  oneToOne_->setPlainText(QString::fromStdString(fields.oneToOne));
  oneToMore_->setPlainText(QString::fromStdString(fields.oneToMore));
}

void CZEMBMatrixScriptDlg::ShowModel(int row) {
  // The row must exist, since its item is read without a check; the callers see to that.
  const QString model = models_->item(row, 0)->text();
  model_->setText(model);
  model_->setCursorPosition(0);  // a name longer than the field shows its beginning
  const MATRIX_SCRIPT_ROWS scripts = services_.scripts->GetScripts({model.toStdString()});
  if (!scripts.empty()) LoadScriptFields(scripts.front().second);
}

void CZEMBMatrixScriptDlg::ModelClicked(int row) {
  // The old results go first, because TestOneToOne stops early on an unreadable channel and would
  // otherwise leave another model's command on show.
  resultText_->clear();
  resultHex_->clear();
  if (row >= 0 && row < models_->rowCount()) ShowModel(row);
  // The test also runs after a click beside the rows, with the fields as they stand.
  TestOneToOne();
}

// Saves without ending the dialog: QDialog::accept is never called, so the operator can go on with
// another model.
void CZEMBMatrixScriptDlg::accept() {
  const std::string model = TrimmedText(model_->text().toStdString());
  if (model.empty()) {
    services_.notifier->ShowMessage(this, Text({"请输入矩阵型号！", "Please input matrix model!"}));
    model_->setFocus();
    return;
  }
  // The text is built once, so the script that passed the check is exactly the one stored, even if
  // it is confirmed much later.
  const std::string script = ScriptText(0);
  if (const MATRIX_SCRIPT_TRIAL check = CompileScriptTrial(script);
      check.outcome != MATRIX_SCRIPT_TRIAL::OUTCOME::kFinished) {
    std::string message = Text({"脚本有错，请修改后再保存！", "The matrix protocol script is not correct!"});
    // The compiler's own complaints are not shown; a check that ran out of time or whose process died says so.
    if (check.outcome == MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut || check.outcome == MATRIX_SCRIPT_TRIAL::OUTCOME::kEnded) {
      message += "\n" + ProcessFailureText(check);
    }
    services_.notifier->ShowMessage(this, message);
    return;
  }
  const std::string question = services_.language == kChineseLanguage
                                   ? "确定要保存矩阵[" + model + "]切换脚本？"
                                   : "Confirm save matrix [" + model + "] protocol script?";
  if (!services_.notifier->Confirm(this, question)) return;
  if (services_.scripts->SetScripts({{model, script}}).Failed()) {
    services_.notifier->ShowMessage(this, Text({"切换脚本保存失败！", "Save matrix protocol script failed!"}));
    return;
  }
  // The list changes only for a name it does not hold yet, ignoring letter case: saving "mx8"
  // while "MX8" is listed adds no row. A new name goes to the top.
  for (int row = models_->rowCount() - 1; row >= 0; --row) {
    if (platform::EqualsNoCase(models_->item(row, 0)->text().toStdString(), model)) return;
  }
  models_->insertRow(0);
  models_->setItem(0, 0, ReadOnlyCell(model));
}

void CZEMBMatrixScriptDlg::Delete() {
  std::string question = Text({"删除矩阵型号：", "Delete matrix model:"});
  std::vector<std::string> models;
  std::vector<int> rows;
  // The rows selected in the list decide what is deleted, not the name in the model field, which
  // may have been edited since.
  for (const QModelIndex& index : models_->selectionModel()->selectedRows()) {
    models.push_back(models_->item(index.row(), 0)->text().toStdString());
    question += models.back();
    rows.push_back(index.row());
  }
  if (models.empty()) return;
  if (!services_.notifier->Confirm(this, question)) return;
  // The rows go only once the store has let the scripts go.
  if (services_.scripts->DeleteScripts(models).Failed()) {
    services_.notifier->ShowMessage(this, Text({"切换脚本删除失败！", "Delete matrix protocol script failed!"}));
    return;
  }
  // Sorting through the reverse iterators puts the highest row first. Removing from the bottom up
  // keeps the other numbers valid: with rows 1 and 3, removing 1 first would turn row 3 into row
  // 2.
  std::sort(rows.rbegin(), rows.rend());
  for (const int row : rows) models_->removeRow(row);
}

// A bad channel is answered with a beep and the focus on its field instead of a message box; the
// caller then gives up the test.
std::optional<std::uint32_t> CZEMBMatrixScriptDlg::ReadChannel(QLineEdit* edit) {
  const std::optional<std::uint32_t> value = ParseScriptNumber(edit->text().toStdString());
  if (!value) {
    services_.beeper->Beep();
    edit->setFocus();
  }
  return value;
}

void CZEMBMatrixScriptDlg::TestOneToOne() {
  const std::string script = ScriptText(1);
  const std::optional<std::uint32_t> input = ReadChannel(oneInput_);
  if (!input) return;
  const std::optional<std::uint32_t> output = ReadChannel(oneOutput_);
  if (!output) return;
  // One output is passed as a list of one, so both tests share RunTest.
  RunTest(script, *input, {*output});
}

void CZEMBMatrixScriptDlg::TestOneToMore() {
  const std::string script = ScriptText(2);
  const std::optional<std::uint32_t> input = ReadChannel(moreInput_);
  if (!input) return;
  // Only the input can stop this test; the output list is taken as it parses.
  RunTest(script, *input, ParseTestOutputs(moreOutputs_->text().toStdString()));
}

void CZEMBMatrixScriptDlg::RunTest(const std::string& script, std::uint32_t input,
                                   const std::vector<std::uint32_t>& outputs) {
  const MATRIX_SCRIPT_TRIAL trial = RunScriptTest(script, input, outputs);
  // Whatever command the trial carries is shown before any message, also after a timeout or a
  // crash, so no result of an earlier test stays behind the message box. Outcomes other than those
  // two bring no message.
  resultText_->setPlainText(CommandAsText(trial.command));
  resultHex_->setPlainText(QString::fromStdString(MatrixCommandHex(trial.command)));
  if (trial.outcome == MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut) {
    services_.notifier->ShowMessage(this, Text({"脚本运行超时，已停止！", "The script ran too long and was stopped!"}));
  } else if (trial.outcome == MATRIX_SCRIPT_TRIAL::OUTCOME::kEnded) {
    services_.notifier->ShowMessage(this, ProcessFailureText(trial));
  }
}

std::string CZEMBMatrixScriptDlg::ProcessFailureText(const MATRIX_SCRIPT_TRIAL& trial) const {
  // Every outcome but a timeout is worded as an abnormal end, so callers must come here only for
  // kTimedOut and kEnded, as accept and RunTest do. The trial's reason follows in brackets.
  const UI_TEXT_PAIR words = trial.outcome == MATRIX_SCRIPT_TRIAL::OUTCOME::kTimedOut
                                 ? UI_TEXT_PAIR{"脚本运行超时，已停止", "The script ran too long and was stopped"}
                                 : UI_TEXT_PAIR{"脚本进程异常结束", "The script process ended abnormally"};
  return std::string(Text(words)) + " (" + trial.reason + ")";
}
