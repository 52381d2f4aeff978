/*
 * Hands out one Slot per admitted connection and takes the place back when the Slot is destroyed.
 * A Slot enters its address's idle list with Idle and leaves it with Busy, by eviction or on
 * release. The counts, the lists and the Slots' flags change only under the one mutex, while an
 * evicted connection's close callback runs after it is let go.
 */
#include "web/connection_caps.h"

namespace web {

ConnectionCaps::ConnectionCaps(std::size_t max_total, std::size_t max_per_address)
    : max_total_(max_total), max_per_address_(max_per_address) {}

bool ConnectionCaps::MakeRoomLocked(Address& entry, std::function<void()>& close) {
  if (entry.idle.empty()) return false;
  Slot* oldest = entry.idle.front();
  entry.idle.pop_front();
  // Already off the list: clearing idle_ keeps Release from erasing a stale iterator, and evicted_
  // makes Busy refuse the next request.
  oldest->idle_ = false;
  oldest->evicted_ = true;
  ++entry.closing;
  close = std::move(oldest->close_);
  return true;
}

std::unique_ptr<ConnectionCaps::Slot> ConnectionCaps::TryTake(const std::string& address, bool per_address) {
  std::function<void()> close;  // called outside the lock: it reaches into another connection
  {
    std::lock_guard lock(mutex_);
    if (total_ >= max_total_) return nullptr;
    if (per_address) {
      Address& entry = per_address_[address];
      // Evicted connections stay in `open` until released, so they are subtracted. With a cap of
      // 2, open 2 and one idle, the newcomer evicts it: open 3, closing 1, still 2 in use.
      if (entry.open - entry.closing >= max_per_address_ && !MakeRoomLocked(entry, close)) {
        // Only a cap of 0 gets here with nothing open; the entry just created must not linger.
        if (entry.open == 0) per_address_.erase(address);
        return nullptr;
      }
      ++entry.open;
    }
    ++total_;
  }
  if (close) close();
  return std::make_unique<Slot>(*this, address, per_address);
}

void ConnectionCaps::Slot::Idle(std::function<void()> close) {
  if (!per_address_) return;
  std::lock_guard lock(caps_.mutex_);
  if (idle_ || evicted_) return;
  auto entry = caps_.per_address_.find(address_);
  if (entry == caps_.per_address_.end()) return;
  close_ = std::move(close);
  idle_ = true;
  idle_position_ = entry->second.idle.insert(entry->second.idle.end(), this);
}

bool ConnectionCaps::Slot::Busy() {
  if (!per_address_) return true;
  std::lock_guard lock(caps_.mutex_);
  if (idle_) {
    caps_.per_address_.find(address_)->second.idle.erase(idle_position_);
    idle_ = false;
    close_ = nullptr;
  }
  return !evicted_;
}

void ConnectionCaps::Release(Slot& slot) {
  std::function<void()> close;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  --total_;
  if (!slot.per_address_) return;
  auto it = per_address_.find(slot.address_);
  if (it == per_address_.end()) return;
  Address& entry = it->second;
  if (slot.idle_) entry.idle.erase(slot.idle_position_);
  if (slot.evicted_) --entry.closing;
  close = std::move(slot.close_);
  if (--entry.open == 0) per_address_.erase(it);
}

std::size_t ConnectionCaps::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t ConnectionCaps::from(const std::string& address) const {
  std::lock_guard lock(mutex_);
  auto it = per_address_.find(address);
  return it == per_address_.end() ? 0 : it->second.open;
}

}  // namespace web
