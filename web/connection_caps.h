#pragma once
// Counts the open connections, in total and per client address, so that the
// excess is refused at once instead of piling up.
#include <cstddef>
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
    ~Slot() { caps_.Release(address_, per_address_); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    ConnectionCaps& caps_;
    std::string address_;
    bool per_address_;
  };

  ConnectionCaps(std::size_t max_total, std::size_t max_per_address);

  // A place for a new connection from `address`; nullptr when either cap is
  // reached. `per_address` false counts it in the total only (a trusted
  // proxy carries the connections of many clients).
  std::unique_ptr<Slot> TryTake(const std::string& address, bool per_address = true);

  std::size_t total() const;
  std::size_t from(const std::string& address) const;

 private:
  void Release(const std::string& address, bool per_address);

  std::size_t max_total_;
  std::size_t max_per_address_;
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::map<std::string, std::size_t, std::less<>> per_address_;
};

}  // namespace web
