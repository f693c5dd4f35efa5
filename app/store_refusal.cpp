#include "app/store_refusal.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "app/display_start.h"
#include "app/termination_signals.h"
#include "gui/toolkit_translations.h"
#include "gui/ui_text.h"
#include "platform/problem_report.h"
#include "platform/stop_latch.h"
#include "server/missing_disk.h"
#include "server/startup_config.h"

namespace {

// How often a box that waits for a disk looks for it: the start goes on within about this long of its coming.
constexpr int kDiskLookMs = 500;

// zemb's refusal, whichever program says it for zemb.
void SayRefusal(const std::string& line) {
  std::fprintf(stderr, "zemb: %s\n", line.c_str());
  std::fflush(stderr);
}

bool BoxIsSeen(QApplication* application) {
  return application && DisplayIsSeen() && !platform::ProgramStop().IsSet();
}

// The refusal's box until its OK or a stop request closes it; watch, when given, may close it sooner.
void ShowBox(QApplication& application, const std::string& line,
             const std::function<void(QMessageBox&)>& watch = nullptr) {
  InstallToolkitTranslations(application, kInterfaceLanguage);
  QMessageBox box(QMessageBox::Warning, kMessageCaption, QString::fromStdString(line), QMessageBox::Ok);
  CloseOnTerminationSignal(box);
  if (watch) watch(box);
  box.exec();
}

}  // namespace

std::string StoreRefusalLine(const std::filesystem::path& store, const STORE_REFUSAL& refusal) {
  const platform::WORDS words = StoreRefusalWords(store, refusal);
  return platform::InProblemLanguage(words);
}

int RefuseStart(QApplication* application, const std::string& line, int exitCode) {
  SayRefusal(line);
  if (BoxIsSeen(application)) ShowBox(*application, line);
  return exitCode;
}

bool AwaitDisk(QApplication* application, const std::filesystem::path& workFolder, const platform::WORDS& refusal) {
  if (!BoxIsSeen(application)) {
    SayRefusal(platform::InProblemLanguage(refusal));
    return false;
  }
  const platform::WORDS waits{"; once the disk is there, the program starts by itself", "；磁盘就绪后程序将自动启动"};
  const std::string line = platform::InProblemLanguage(refusal + waits);
  SayRefusal(line);
  bool came = false;
  ShowBox(*application, line, [&](QMessageBox& box) {
    auto* look = new QTimer(&box);
    QObject::connect(look, &QTimer::timeout, &box, [&] {
      if (MissingDisk(workFolder)) return;
      came = true;
      box.done(QMessageBox::NoButton);
    });
    look->start(kDiskLookMs);
  });
  return came;
}
