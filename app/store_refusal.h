#pragma once
// A start on a store that another program holds, or that cannot be held, goes no further: it says why in one line
// on standard error and, on a display someone sees, in a message box, which a stop request closes too. A start
// whose work folder or store is on a disk that is not there yet (server/missing_disk.h) says so alike; on a display
// someone sees, its box says that the program starts by itself once the disk is there, and the start goes on then
// without anyone's OK (a wall controller whose disk mounts late comes up by itself). The program's own start and
// zemb_store_check, which scripts/start.sh asks before it starts a display, say it alike.
#include <filesystem>
#include <string>

#include "platform/words.h"
#include "server/store_lock.h"

class QApplication;

// The refusal's line in the interface's language.
std::string StoreRefusalLine(const std::filesystem::path& store, const STORE_REFUSAL& refusal);

// Says line (as zemb's: "zemb: <line>") and shows the box when application is on a display someone
// sees; returns exitCode, the refused start's exit code.
int RefuseStart(QApplication* application, const std::string& line, int exitCode = kStoreHeldExitCode);

// Says refusal, MissingDisk's for workFolder, as RefuseStart does. On a display someone sees its box waits for the
// disk, looking every half second: true once MissingDisk finds none (the box closes by itself, and the start goes
// on); false when its OK or a stop request closed it, or at once when nobody sees the display (the start ends with
// kDiskMissingExitCode).
bool AwaitDisk(QApplication* application, const std::filesystem::path& workFolder, const platform::WORDS& refusal);
