/*
 * Runs a function on a new thread with a stack of the asked size and waits for it, passing any
 * exception back through a record on the caller's stack.
 */
#include "platform/deep_stack.h"

#include <pthread.h>

#include <exception>

namespace platform {
namespace {

struct DEEP_STACK_WORK {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* RunDeepStackWork(void* argument) {
  auto& job = *static_cast<DEEP_STACK_WORK*>(argument);
  // An exception that left the thread's start function would end the whole program.
  try {
    (*job.work)();
  } catch (...) {
    job.failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool RunOnDeepStack(std::size_t stackBytes, const std::function<void()>& work) {
  DEEP_STACK_WORK job{&work, nullptr};
  pthread_attr_t attributes;
  pthread_t thread;
  bool started = false;
  if (pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
              pthread_create(&thread, &attributes, RunDeepStackWork, &job) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) return false;
  // The thread uses job, so it must end before job does.
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return true;
}

}  // namespace platform
