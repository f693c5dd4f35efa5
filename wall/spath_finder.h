#pragma once
// The signal-path finder as the wall engine uses it: its critical section, which serialises all route work
// (lock and unlock, so that std::lock_guard takes it; the same thread may take it again), and its enabled
// flag: route searches, occupation and release are made only while it is set.
class ISPathFinder {
 public:
  virtual ~ISPathFinder() = default;
  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual bool IsEnabled() const = 0;
};
