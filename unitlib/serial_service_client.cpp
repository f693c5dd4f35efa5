/*
 * Keeps the process's one serial client in a function-local static slot, whose mutex each entry
 * takes before it looks at the pointer or changes it.
 */
#include "unitlib/serial_service_client.h"

#include <memory>
#include <mutex>

namespace {
struct CLIENT_SLOT {
  std::mutex mutex;
  std::unique_ptr<CKeltoClient> client;
};
CLIENT_SLOT& Slot() {
  static CLIENT_SLOT slot;
  return slot;
}
}  // namespace

void EnsureSerialClient(const KELTO_ADDRESS& address) {
  std::lock_guard lock(Slot().mutex);
  if (!Slot().client) Slot().client = std::make_unique<CInnerClient>(address);
}

void DestroySerialClient() {
  std::lock_guard lock(Slot().mutex);
  Slot().client.reset();
}

bool HasSerialClient() {
  std::lock_guard lock(Slot().mutex);
  return Slot().client != nullptr;
}
