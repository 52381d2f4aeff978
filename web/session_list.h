#pragma once
// The sessions of the server, found by the id their browser's cookie
// carries. A session that has seen no request for the idle time-out is gone;
// the next request of that browser starts a new one.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_application.h"

namespace web {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct Session {
  Session(std::string session_id, std::unique_ptr<WebApplication> app, std::chrono::steady_clock::time_point now);

  // Held for the whole of each request: a session's requests run one at a time.
  std::mutex mutex;
  std::string id;  // guarded by the list's lock
  std::unique_ptr<WebApplication> application;
  std::atomic<std::chrono::steady_clock::rep> last_access;
};

class SessionList {
 public:
  explicit SessionList(std::chrono::milliseconds timeout, SteadyClock clock = {});
  ~SessionList();

  // A fresh random secret: 32 bytes (256 bits) from the system's CSPRNG, hex.
  static std::string NewSecret();

  // The live session with this id, its idle time restarted; nullptr when
  // there is none or it has timed out (it is removed then).
  std::shared_ptr<Session> Find(std::string_view id);
  // Registers a new session under a new id.
  std::shared_ptr<Session> Add(std::unique_ptr<WebApplication> application);
  // Gives a session a new id (the old one stops working); returns it.
  std::string Renew(Session& session);
  void Remove(Session& session);
  // Removes timed-out sessions that are not serving a request; returns how
  // many were removed.
  std::size_t Sweep();
  // Restarts a session's idle time.
  void Touch(Session& session);

  std::size_t size() const;
  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  bool Expired(const Session& session, std::chrono::steady_clock::time_point now) const;
  std::chrono::steady_clock::time_point Now() const;

  std::chrono::milliseconds timeout_;
  SteadyClock clock_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Session>, std::less<>> sessions_;
};

}  // namespace web
