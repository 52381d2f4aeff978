#pragma once
// The sessions of the server, found by the id their browser's cookie
// carries. A session that has seen no request for the idle time-out is gone;
// the next request of that browser starts a new one.
//
// A visitor who has not signed in is cheap to make, so such anonymous
// sessions are capped, in total and per client address: a new one pushes out
// the oldest anonymous session over the cap that is not serving a request.
// Signed-in sessions are never pushed out by anonymous traffic.
//
// Signed-in sessions are capped too, per account and in total: a new sign-in
// pushes out that account's oldest session over its cap, and over the total
// the session idle longest.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_application.h"
#include "web/worker_pool.h"

namespace web {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

struct Session {
  Session(std::string session_id, std::unique_ptr<WebApplication> app, std::chrono::steady_clock::time_point now,
          std::string client_address, std::optional<WorkerPool::Serial> serial_jobs);

  // Held for the whole of each request: a session's requests run one at a time.
  std::mutex mutex;
  std::string id;  // guarded by the list's lock
  std::unique_ptr<WebApplication> application;
  std::atomic<std::chrono::steady_clock::rep> last_access;
  // The session's requests, in arrival order, on the worker pool.
  std::optional<WorkerPool::Serial> serial;
  // Requests waiting or running (bounded by the server).
  std::atomic<std::size_t> queued{0};
  // Signed in: its resume token, and when it was last found live. Guarded
  // by `mutex`.
  std::string resume_token;
  std::chrono::steady_clock::time_point resume_checked{};

 private:
  friend class SessionList;
  // Guarded by the list's lock.
  std::string address_;
  bool signed_in_ = false;
  std::list<Session*>::iterator oldest_position_;       // in the list of all anonymous sessions
  std::list<Session*>::iterator address_position_;      // in its address's list
  std::optional<std::string> account_;                  // set while counted as signed in
  std::list<Session*>::iterator signed_in_position_;    // in the list of all signed-in sessions
  std::list<Session*>::iterator account_position_;      // in its account's list
};

struct SessionLimits {
  std::chrono::milliseconds timeout = std::chrono::minutes(10);
  std::size_t max_anonymous = 10000;
  // A share of the total: an office behind one address holds many visitors.
  std::size_t max_anonymous_per_address = 2000;
  std::size_t max_signed_in = 10000;
  std::size_t max_per_account = 20;
};

class SessionList {
 public:
  explicit SessionList(SessionLimits limits, SteadyClock clock = {});
  explicit SessionList(std::chrono::milliseconds timeout, SteadyClock clock = {});
  ~SessionList();

  // A fresh random secret: 32 bytes (256 bits) from the system's CSPRNG, hex.
  static std::string NewSecret();

  // The live session with this id, its idle time restarted; nullptr when
  // there is none or it has timed out (it is removed then).
  std::shared_ptr<Session> Find(std::string_view id);
  // The first of `ids` that names a live session (see Find).
  std::shared_ptr<Session> FindAny(const std::vector<std::string>& ids);
  // Registers a new anonymous session from `address` under a new id; the
  // oldest anonymous sessions over the caps are removed. `serving`: the
  // session starts with a request under way (its `queued` is 1, which the
  // caller takes back when done), so no newcomer pushes it out meanwhile.
  std::shared_ptr<Session> Add(std::unique_ptr<WebApplication> application, const std::string& address = {},
                               std::optional<WorkerPool::Serial> serial = std::nullopt, bool serving = false);
  // Gives a session a new id (the old one stops working); returns it.
  std::string Renew(Session& session);
  // The session's visitor has signed in to `account`: it no longer counts as
  // anonymous, and the oldest sessions of the account over its cap, then
  // the sessions idle longest over the total cap, are removed. Returns the
  // sessions removed (to be destroyed outside the list's lock).
  std::vector<std::shared_ptr<Session>> MarkSignedIn(Session& session, const std::string& account = {});
  void Remove(Session& session);
  // Removes every session (the server, before its worker pool goes: each
  // session holds a strand of that pool).
  void Clear();
  // Removes timed-out sessions that are not serving a request; returns how
  // many were removed.
  std::size_t Sweep();
  // Restarts a session's idle time.
  void Touch(Session& session);

  std::size_t size() const;
  std::size_t anonymous() const;
  std::size_t signed_in() const;
  std::chrono::milliseconds timeout() const { return limits_.timeout; }

 private:
  using Map = std::map<std::string, std::shared_ptr<Session>, std::less<>>;

  bool Expired(const Session& session, std::chrono::steady_clock::time_point now) const;
  std::chrono::steady_clock::time_point Now() const;
  // The caller holds the lock; the session's object goes to `removed`, to be
  // destroyed outside it.
  void EraseLocked(Map::iterator it, std::vector<std::shared_ptr<Session>>& removed);
  void ForgetAnonymousLocked(Session& session);
  void EvictOverCapsLocked(const std::string& address, std::vector<std::shared_ptr<Session>>& removed);
  void ForgetSignedInLocked(Session& session);
  void EvictSignedInLocked(const std::string& account, std::vector<std::shared_ptr<Session>>& removed);
  void EvictLocked(Session& session, std::vector<std::shared_ptr<Session>>& removed);

  SessionLimits limits_;
  SteadyClock clock_;
  mutable std::mutex mutex_;
  Map sessions_;
  std::list<Session*> anonymous_;  // oldest first
  std::map<std::string, std::list<Session*>, std::less<>> anonymous_by_address_;
  std::list<Session*> signed_in_;  // in sign-in order
  std::map<std::string, std::list<Session*>, std::less<>> signed_in_by_account_;
};

}  // namespace web
