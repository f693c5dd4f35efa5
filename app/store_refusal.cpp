#include "app/store_refusal.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "app/display_start.h"
#include "app/termination_signals.h"
#include "gui/toolkit_translations.h"
#include "gui/ui_text.h"
#include "platform/problem_report.h"
#include "platform/stop_latch.h"
#include "resdb/store_link.h"
#include "server/startup_config.h"

std::string StoreRefusalLine(const std::filesystem::path& store, const STORE_REFUSAL& refusal) {
  const platform::WORDS words = StoreRefusalWords(store, refusal);
  return platform::InProblemLanguage(words);
}

std::optional<START_REFUSAL> RefusalBeforeTheStore(const std::filesystem::path& store, const StoreLock& lock) {
  if (lock.Refusal()) return START_REFUSAL{StoreRefusalLine(store, *lock.Refusal())};
  // A store on a disk that is not mounted yet: neither a new store nor the link's replacement.
  if (const auto target = resdb::MissingLinkTarget(store)) {
    return START_REFUSAL{platform::InProblemLanguage(resdb::MissingLinkTargetWords(store, *target)),
                         resdb::kStoreLinkTargetMissingExitCode};
  }
  return std::nullopt;
}

int RefuseStart(QApplication* application, const std::string& line, int exitCode) {
  // zemb's refusal, whichever program says it for zemb.
  std::fprintf(stderr, "zemb: %s\n", line.c_str());
  std::fflush(stderr);
  if (application && DisplayIsSeen() && !platform::ProgramStop().IsSet()) {
    InstallToolkitTranslations(*application, kInterfaceLanguage);
    QMessageBox box(QMessageBox::Warning, kMessageCaption, QString::fromStdString(line), QMessageBox::Ok);
    CloseOnTerminationSignal(box);
    box.exec();
  }
  return exitCode;
}
