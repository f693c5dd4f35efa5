#pragma once
// Starting a thread when the system may have none to give (too many threads or processes, no memory for its
// stack): the failure is a problem the user hears of, with its reason, never the end of the program.
#include <functional>
#include <thread>

#include "platform/words.h"

namespace platform {

// Starts work on thread, which holds none. False when the system gives no thread; the problem is then
// reported (standard error and the main window) as "<what> cannot start: <reason>".
bool StartThread(std::thread& thread, std::function<void()> work, const WORDS& what);

}  // namespace platform
