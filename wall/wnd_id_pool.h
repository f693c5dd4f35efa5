#pragma once
// Window identifiers: three pools that hand out identifiers in rising order within a fixed range and wrap
// at its limit. An identifier is held from the moment it is handed out (or taken over from elsewhere) until
// the last WND_ID naming it is gone, and a pool skips identifiers that are still held when it counts
// again after a wrap, so two live windows never share one.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/singleton.h"

class WND_ID_POOL;

// One held identifier of a pool; copies hold it too. An empty WND_ID holds nothing.
class WND_ID {
 public:
  WND_ID() = default;
  WND_ID(const WND_ID& other);
  WND_ID& operator=(const WND_ID& other);
  WND_ID(WND_ID&& other) noexcept;
  WND_ID& operator=(WND_ID&& other) noexcept;
  ~WND_ID();

  bool Empty() const { return !pool_; }
  std::uint32_t Value() const { return id_; }

 private:
  friend class WND_ID_POOL;
  WND_ID(std::shared_ptr<WND_ID_POOL> pool, std::uint32_t id) : pool_(std::move(pool)), id_(id) {}
  void Reset();

  std::shared_ptr<WND_ID_POOL> pool_;
  std::uint32_t id_ = 0;
};

class WND_ID_POOL : public std::enable_shared_from_this<WND_ID_POOL> {
 public:
  // Counting starts after last; limit is never handed out by counting; after a wrap counting starts
  // again at base + 1. Pools live in shared pointers (make_shared).
  WND_ID_POOL(std::uint32_t last, std::uint32_t limit, std::uint32_t base);

  // The next identifier after the last one counted that no WND_ID holds (unsigned comparison with the
  // limit). Only when every identifier of the range is held does it hand out a held one.
  WND_ID GetID();
  // Holds an identifier that came from elsewhere (a window that keeps the id of the window it replaces,
  // a device window id that a processor reported).
  WND_ID Hold(std::uint32_t id);
  bool IsHeld(std::uint32_t id) const;

 private:
  friend class WND_ID;
  void AddHold(std::uint32_t id);  // under lock_
  void Release(std::uint32_t id);

  mutable std::mutex lock_;
  std::uint32_t last_;
  const std::uint32_t limit_;
  const std::uint32_t base_;
  std::unordered_map<std::uint32_t, std::uint32_t> held_;  // id -> number of WND_IDs holding it
};

// The three pools: 0 window ids (1 .. 0xFFFFFFFE), 1 device window ids of ordinary walls
// (10000 .. 0x1FFFFE), 2 device window ids of the multi-device and preview walls (0xE00001 .. 0xEFFFFE).
class CWndIDGenerator : public CSingleton<CWndIDGenerator> {
 public:
  CWndIDGenerator();  // the process uses Instance(); tests build their own

  WND_ID_POOL& Pool(int index) { return *pools_[index]; }
  WND_ID_POOL& WndIds() { return Pool(0); }
  WND_ID_POOL& DevWndIds() { return Pool(1); }
  WND_ID_POOL& SpecialDevWndIds() { return Pool(2); }

 private:
  std::shared_ptr<WND_ID_POOL> pools_[3];
};
