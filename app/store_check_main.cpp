// zemb_store_check <work folder>: whether zemb may start on the folder's store, asked by scripts/start.sh before
// it starts a display or the example's devices. Exit code 0 when no other program holds the folder or its
// store (the locks are only tried, not kept: zemb takes them itself), or when the folder is not there yet;
// kStoreHeldExitCode with zemb's own refusal when one does, and kDiskMissingExitCode with zemb's own refusal when
// the folder or the store is on a disk that is not there yet (server/missing_disk.h): one line on standard error,
// and on a display someone sees a message box too, which for a missing disk closes by itself once the disk is
// there, and the check goes on. The store's holder is looked for here alone, for the program and the scripts
// alike.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/display_start.h"
#include "app/store_refusal.h"
#include "app/termination_signals.h"
#include "gui/ui_text.h"
#include "platform/problem_report.h"
#include "server/missing_disk.h"
#include "server/startup_config.h"
#include "server/store_lock.h"

namespace {
// Before any shared library's initialiser, as in zemb: a stop asked for while they run is remembered.
[[gnu::used, gnu::section(".preinit_array")]] void (*rememberEarlyStop)(int, char**, char**) =
    RememberEarlyTerminationSignals;
}  // namespace

int main(int argc, char* argv[]) {
  CatchTerminationSignals();
  platform::SetProblemLanguage(IsChineseInterface(kInterfaceLanguage));
  if (argc != 2) {
    std::fprintf(stderr, "usage: zemb_store_check <work folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // A box only where someone may see it: the starter's own virtual display is not there yet. What Qt says while
  // it opens is not said: the refusal is this program's one line.
  DISPLAY_APPLICATION display;
  const auto application = [&] {
    if (!display.application && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))) {
      display = OpenApplicationOnDisplay(argc, argv);
    }
    return display.application.get();
  };
  if (const auto missing = MissingDisk(folder); missing && !AwaitDisk(application(), folder, *missing)) {
    return kDiskMissingExitCode;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return 0;
  const std::filesystem::path store = folder / kResourceDbName;
  const StoreLock lock(folder, store);
  if (!lock.Refusal()) return 0;
  return RefuseStart(application(), StoreRefusalLine(store, *lock.Refusal()));
}
