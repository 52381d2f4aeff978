#pragma once
// Counts the open connections, in total and per client address, so that the
// excess is refused at once instead of piling up.
//
// Many users may share one address (an office behind its router), and a
// browser keeps several connections open between its requests. So at an
// address's cap a new connection closes that address's kept-alive connection
// that has been idle longest, and is refused only when every one of them is
// busy.
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace web {

class ConnectionCaps {
 public:
  // Frees its connection's place when it goes.
  class Slot {
   public:
    Slot(ConnectionCaps& caps, std::string address, bool per_address)
        : caps_(caps), address_(std::move(address)), per_address_(per_address) {}
    ~Slot() { caps_.Release(*this); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    // The connection, kept alive, waits for its next request: a newcomer
    // from its address at the cap may call `close` (on any thread, once) to
    // take its place.
    void Idle(std::function<void()> close);
    // A request begins. False when the connection was closed to make room
    // meanwhile: it must serve nothing more.
    bool Busy();

   private:
    friend class ConnectionCaps;
    ConnectionCaps& caps_;
    std::string address_;
    bool per_address_;
    // Under the caps' lock.
    bool idle_ = false;
    bool evicted_ = false;
    std::function<void()> close_;
    std::list<Slot*>::iterator idle_position_;
  };

  ConnectionCaps(std::size_t max_total, std::size_t max_per_address);

  // A place for a new connection from `address`; nullptr when either cap is
  // reached (and, at the address's cap, none of its connections is idle).
  // `per_address` false counts it in the total only (a trusted proxy carries
  // the connections of many clients).
  std::unique_ptr<Slot> TryTake(const std::string& address, bool per_address = true);

  std::size_t total() const;
  std::size_t from(const std::string& address) const;

 private:
  struct Address {
    std::size_t open = 0;
    std::size_t closing = 0;  // closed to make room, not yet gone
    std::list<Slot*> idle;    // longest idle first
  };

  void Release(Slot& slot);
  // At the cap: the address's longest idle connection is told to close, and
  // its place counts as free. False when there is none.
  bool MakeRoomLocked(Address& entry, std::function<void()>& close);

  std::size_t max_total_;
  std::size_t max_per_address_;
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::map<std::string, Address, std::less<>> per_address_;
};

}  // namespace web
