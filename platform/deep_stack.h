#pragma once
// Work that may recurse far deeper than a thread's usual stack allows (a compiler given text it nests
// without end) runs on a thread of its own whose stack is reserved large; the caller waits for it.
#include <cstddef>
#include <functional>

namespace platform {

// Runs work on a new thread with a stack of stackBytes (address space only: pages the work never touches cost
// nothing) and returns when it has ended; an exception the work throws is thrown again here. False, with the
// work not run, when the system gives no such thread.
bool RunOnDeepStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace platform
