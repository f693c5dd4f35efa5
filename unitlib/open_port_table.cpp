/*
 * Shares serial ports by COM number and counts their users. The first Acquire opens the device,
 * later ones raise the count, and each successful one is paired with a Release unless Discard has
 * removed the port.
 */
#include "unitlib/open_port_table.h"

#include <cerrno>

#include "platform/serial_device_path.h"
#include "platform/serial_port.h"
#include "server/startup_config.h"

std::shared_ptr<platform::SerialPort> COpenPortTable::Acquire(unsigned comNumber, platform::SERIAL_OPEN_ERROR* error) {
  std::lock_guard lock(mutex_);
  if (auto found = ports_.find(comNumber); found != ports_.end()) {
    ++found->second.users;
    return found->second.port;
  }
  const auto path = platform::SerialDevicePath(comNumber, CurrentStartupConfig().configIniPath);
  if (!path) {
    if (error) *error = {ENODEV};
    return nullptr;
  }
  // Opened under the lock, so a second caller for the same number waits and then finds the entry.
  std::shared_ptr<platform::SerialPort> port = platform::SerialPort::Open(*path, error);
  if (port) ports_[comNumber] = ENTRY{port, 1};
  return port;
}

// The caller must hold mutex_. The search goes by port object, not by number, so a late Release of
// a discarded port cannot lower the count of its successor.
std::map<unsigned, COpenPortTable::ENTRY>::iterator COpenPortTable::FindLocked(const platform::SerialPort* port) {
  for (auto it = ports_.begin(); it != ports_.end(); ++it) {
    if (it->second.port.get() == port) return it;
  }
  return ports_.end();
}

bool COpenPortTable::Release(const std::shared_ptr<platform::SerialPort>& port) {
  std::lock_guard lock(mutex_);
  const auto found = FindLocked(port.get());
  if (!port || found == ports_.end()) return false;
  if (--found->second.users > 0) return false;
  found->second.port->Close();
  ports_.erase(found);
  return true;
}

void COpenPortTable::Discard(const std::shared_ptr<platform::SerialPort>& port) {
  if (!port) return;
  std::lock_guard lock(mutex_);
  if (const auto found = FindLocked(port.get()); found != ports_.end()) ports_.erase(found);
  // Reached also when another user has already removed the port from the table.
  port->Close();
}

unsigned COpenPortTable::UserCount(unsigned comNumber) const {
  std::lock_guard lock(mutex_);
  const auto found = ports_.find(comNumber);
  return found == ports_.end() ? 0 : found->second.users;
}
