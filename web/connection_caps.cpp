/*
 * Keeps a total and a count per address under one mutex. TryTake raises them and hands out a Slot,
 * whose destructor lowers the same counts through Release, so a Slot must not outlive its
 * ConnectionCaps.
 */
#include "web/connection_caps.h"

namespace web {

ConnectionCaps::ConnectionCaps(std::size_t max_total, std::size_t max_per_address)
    : max_total_(max_total), max_per_address_(max_per_address) {}

std::unique_ptr<ConnectionCaps::Slot> ConnectionCaps::TryTake(const std::string& address, bool per_address) {
  {
    std::lock_guard lock(mutex_);
    if (total_ >= max_total_) return nullptr;
    if (!per_address) {
      ++total_;
      return std::make_unique<Slot>(*this, address, false);
    }
    std::size_t& count = per_address_[address];
    if (count >= max_per_address_) {
      // The lookup above inserts a zero entry for a new address; with a cap of 0 it would stay
      // behind after the refusal.
      if (count == 0) per_address_.erase(address);
      return nullptr;
    }
    ++count;
    ++total_;
  }
  return std::make_unique<Slot>(*this, address, true);
}

void ConnectionCaps::Release(const std::string& address, bool per_address) {
  std::lock_guard lock(mutex_);
  --total_;
  if (!per_address) return;
  auto it = per_address_.find(address);
  // Dropping an entry at zero keeps the map to addresses that still hold a place.
  if (it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

std::size_t ConnectionCaps::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t ConnectionCaps::from(const std::string& address) const {
  std::lock_guard lock(mutex_);
  auto it = per_address_.find(address);
  return it == per_address_.end() ? 0 : it->second;
}

}  // namespace web
