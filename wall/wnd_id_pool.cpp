/*
 * Hands out window identifiers and counts the holders of each under the pool's mutex. A copied
 * WND_ID adds a hold, a moved one passes its hold on, and a destroyed one gives it back through
 * Release. Release locks the mutex itself, so a WND_ID must not be copied or dropped while its
 * pool's lock is held.
 */
#include "wall/wnd_id_pool.h"

#include <algorithm>

WND_ID::WND_ID(const WND_ID& other) : pool_(other.pool_), id_(other.id_) {
  if (pool_) {
    std::lock_guard guard(pool_->lock_);
    pool_->AddHold(id_);
  }
}

WND_ID& WND_ID::operator=(const WND_ID& other) {
  if (this != &other) *this = WND_ID(other);
  return *this;
}

WND_ID::WND_ID(WND_ID&& other) noexcept : pool_(std::move(other.pool_)), id_(other.id_) {}

WND_ID& WND_ID::operator=(WND_ID&& other) noexcept {
  // Without this test, Reset would empty the very object that is being taken from.
  if (this != &other) {
    Reset();
    pool_ = std::move(other.pool_);
    id_ = other.id_;
  }
  return *this;
}

WND_ID::~WND_ID() { Reset(); }

void WND_ID::Reset() {
  if (pool_) pool_->Release(id_);
  pool_.reset();
}

WND_ID_POOL::WND_ID_POOL(std::uint32_t last, std::uint32_t limit, std::uint32_t base)
    : last_(last), limit_(limit), base_(base) {}

WND_ID WND_ID_POOL::GetID() {
  std::lock_guard guard(lock_);
  // A free identifier is met within one more step than there are held ones.
  const std::uint64_t range = limit_ > base_ ? std::uint64_t{limit_} - base_ - 1 : 1;
  // With last_ at 4 and identifiers 5 and 6 held, three tries reach 7.
  const std::uint64_t tries = std::max<std::uint64_t>(1, std::min<std::uint64_t>(range, held_.size() + 1));
  const auto next = [this](std::uint32_t id) { return ++id < limit_ ? id : base_ + 1; };
  std::uint32_t candidate = next(last_);
  const std::uint32_t counted = candidate;
  for (std::uint64_t i = 1; i < tries && held_.count(candidate); ++i) candidate = next(candidate);
  // With every identifier held, counting goes on as if none were.
  last_ = held_.count(candidate) ? counted : candidate;
  AddHold(last_);
  // AddHold has already counted this WND_ID, so the private constructor adds no hold.
  return WND_ID(shared_from_this(), last_);
}

WND_ID WND_ID_POOL::Hold(std::uint32_t id) {
  std::lock_guard guard(lock_);
  AddHold(id);
  return WND_ID(shared_from_this(), id);
}

bool WND_ID_POOL::IsHeld(std::uint32_t id) const {
  std::lock_guard guard(lock_);
  return held_.count(id) != 0;
}

void WND_ID_POOL::AddHold(std::uint32_t id) { ++held_[id]; }

void WND_ID_POOL::Release(std::uint32_t id) {
  std::lock_guard guard(lock_);
  const auto found = held_.find(id);
  // Erasing at zero keeps held_.size() the number of held identifiers, which bounds the search in
  // GetID.
  if (found != held_.end() && --found->second == 0) held_.erase(found);
}

CWndIDGenerator::CWndIDGenerator()
    : pools_{std::make_shared<WND_ID_POOL>(0, 0xFFFFFFFFu, 0), std::make_shared<WND_ID_POOL>(9999, 0x1FFFFF, 9999),
             std::make_shared<WND_ID_POOL>(0xE00000, 0xEFFFFF, 0xE00000)} {}
