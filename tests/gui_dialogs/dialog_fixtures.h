#pragma once
// A recording fake of the display-unit library and of the pauses (one log for both, in order), a fake of
// the dialogs' prompts, and helpers to find and press controls by id and to save a dialog's picture.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialogs/dialog_prompts.h"
#include "gui/dialogs/unit_dialog.h"
#include "gui/gui_fixtures.h"
#include "gui/unit_commands.h"
#include "picture_file.h"

namespace dialog_test {

class FakePrompts : public IDialogPrompts {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::deque<bool> answers;  // the next confirmations' answers; OK once used up
  int beeps = 0;

  void ShowMessage(QWidget*, const std::string& text) override { messages.push_back(text); }
  bool Confirm(QWidget*, const std::string& text) override {
    questions.push_back(text);
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }
};

// The services of a unit dialog over the fakes; log holds "send <unit> key=value" and "pause <ms>".
struct UnitDialogBench {
  UnitDialogBench() {
    gui_test::App();
    units.log = &log;
    sleeper.log = &log;
    services.sender = &sender;
    services.prompts = &prompts;
  }
  std::vector<std::string> log;
  gui_test::FakeUnits units;
  gui_test::FakeSleeper sleeper;
  CUnitCommandSender sender{units, sleeper};
  FakePrompts prompts;
  UNIT_DIALOG_SERVICES services;
  std::shared_ptr<WALL_RESOURCE> wall = gui_test::MakeWall(3, 4);
};

template <typename Control = QWidget>
Control* Find(QWidget& dialog, int id) {
  return dialog.findChild<Control*>(ControlName(id));
}

// Presses the button of that id; false when the dialog has no enabled, visible-able button so named.
inline bool Press(QWidget& dialog, int id) {
  auto* button = Find<QAbstractButton>(dialog, id);
  if (!button || !button->isEnabled()) return false;
  button->click();
  return true;
}

inline void Type(QWidget& dialog, int id, const QString& text) {
  auto* edit = Find<QLineEdit>(dialog, id);
  ASSERT_NE(edit, nullptr) << id;
  edit->setText(text);
}

// Shows the dialog, grabs it into <build>/test-pictures/<name>.png and returns the picture.
inline QImage SavePicture(QWidget& dialog, const char* name) {
  dialog.show();
  gui_test::ProcessPendingEvents();
  const QImage image = dialog.grab().toImage();
  EXPECT_TRUE(QDir().mkpath(ZEMB_TEST_PICTURES));
  const QString file = QString(ZEMB_TEST_PICTURES) + "/" + name + ".png";
  EXPECT_TRUE(test_pictures::SaveWhole(image, file)) << file.toStdString();
  std::printf("dialog picture: %s\n", file.toStdString().c_str());
  return image;
}

}  // namespace dialog_test
