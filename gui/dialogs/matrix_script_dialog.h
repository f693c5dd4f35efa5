#pragma once
// The matrix switch-script dialog: the operator writes a model's script as two code fragments (one input
// to one output, one input to several outputs) and two delays; the dialog wraps them into the script
// frame, checks that it compiles, test-runs it on sample channels showing the bytes it makes, and stores
// or deletes the script of a matrix model.
#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/dialogs/dialog_services.h"
#include "gui/dialogs/matrix_script_trial.h"
#include "gui/ui_text.h"

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

class CZEMBMatrixScriptDlg : public QDialog {
 public:
  CZEMBMatrixScriptDlg(QWidget* owner, const DIALOG_SERVICES& services);

  // The script the fields make: for saving (mode 0: bMore when there is a one-to-more fragment, and it must
  // compile), for the one-to-one test (mode 1) or the one-to-more test (mode 2). nullopt: does not compile.
  std::optional<std::string> BuildScript(int mode) const;
  // The same without the check.
  std::string ScriptText(int mode) const;

  void accept() override;  // "保存脚本": stores the script; the dialog stays open
  void reject() override { done(2); }
  void Delete();
  void TestOneToOne();
  void TestOneToMore();
  // A mouse click in the model list on row (-1: on no row).
  void ModelClicked(int row);

  // The data key of the stored scripts.
  static constexpr const char* kDataKey = "SCRIPT_MATRIX";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  // The model field shows the longest of the models whole (up to a bound), the delay fields their digits.
  void FitFieldWidths(const std::vector<std::string>& models);
  // The model of the row in the model field and its stored script in the fields.
  void ShowModel(int row);
  void LoadScriptFields(const std::string& script);
  // The unsigned number in edit, or nullopt after a beep with the focus on edit.
  std::optional<std::uint32_t> ReadChannel(QLineEdit* edit);
  void RunTest(const std::string& script, std::uint32_t input, const std::vector<std::uint32_t>& outputs);
  // What the operator is told of a trial whose script process ran out of time or died, with the reason.
  std::string ProcessFailureText(const MATRIX_SCRIPT_TRIAL& trial) const;
  const char* Text(const UI_TEXT_PAIR& pair) const;

  const DIALOG_SERVICES services_;
  QTableWidget* models_ = nullptr;
  QLineEdit* model_ = nullptr;
  QLineEdit* cmdDelay_ = nullptr;
  QLineEdit* switchDelay_ = nullptr;
  QPlainTextEdit* oneToOne_ = nullptr;
  QLineEdit* oneInput_ = nullptr;
  QLineEdit* oneOutput_ = nullptr;
  QPlainTextEdit* oneToMore_ = nullptr;
  QLineEdit* moreInput_ = nullptr;
  QLineEdit* moreOutputs_ = nullptr;
  QPlainTextEdit* resultText_ = nullptr;
  QPlainTextEdit* resultHex_ = nullptr;
};

// The outputs of the one-to-more test: the comma-separated pieces, empty ones skipped, each read as a
// decimal number (leading white space and a sign accepted; 0 when it does not start with one).
std::vector<std::uint32_t> ParseTestOutputs(std::string_view text);
