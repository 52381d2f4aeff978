/*
 * Keeps the sessions in a map from secret id to shared pointer, with lists of plain pointers
 * beside it that order them for eviction. One mutex guards the map and the lists, and a listed
 * session stands in exactly one group, anonymous or signed in. Add enters it as anonymous,
 * MarkSignedIn moves it over, and except for Clear a session leaves through EraseLocked, which
 * takes it out of its group as well. Removed sessions are gathered so that their destructors run
 * once the lock is free.
 */
#include "web/session_list.h"

#include <sodium.h>

#include <stdexcept>

namespace web {
namespace {

constexpr std::size_t kSecretBytes = 32;

}  // namespace

Session::Session(std::string session_id, std::unique_ptr<WebApplication> app, std::chrono::steady_clock::time_point now,
                 std::string client_address, std::optional<WorkerPool::Serial> serial_jobs)
    : id(std::move(session_id)),
      application(std::move(app)),
      last_access(now.time_since_epoch().count()),
      serial(std::move(serial_jobs)),
      address_(std::move(client_address)) {}

SessionList::SessionList(SessionLimits limits, SteadyClock clock) : limits_(limits), clock_(std::move(clock)) {
  // A result of 1 means the library was already set up, so only a negative one is a failure and a
  // second list can be made.
  if (sodium_init() < 0) throw std::runtime_error("the random number source cannot be initialised");
}

SessionList::SessionList(std::chrono::milliseconds timeout, SteadyClock clock)
    : SessionList(SessionLimits{timeout}, std::move(clock)) {}

SessionList::~SessionList() = default;

void SessionList::Clear() {
  Map removed;
  {
    std::lock_guard lock(mutex_);
    removed.swap(sessions_);
    // The lists point into the sessions just swapped out, so they are emptied under the same lock,
    // before those sessions are destroyed.
    anonymous_.clear();
    anonymous_by_address_.clear();
    signed_in_.clear();
    signed_in_by_account_.clear();
  }
  // The sessions' objects are destroyed here, outside the lock.
}

std::string SessionList::NewSecret() {
  unsigned char bytes[kSecretBytes];
  randombytes_buf(bytes, sizeof bytes);
  // Two digits a byte and the terminating zero: 32 bytes need 65 characters, of which the string
  // takes 64.
  char hex[kSecretBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, kSecretBytes * 2);
}

std::chrono::steady_clock::time_point SessionList::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

// Idle for exactly the time-out counts as expired: with 10 minutes, a session last used at
// 12:00:00 is live at 12:09:59 and expired at 12:10:00.
bool SessionList::Expired(const Session& session, std::chrono::steady_clock::time_point now) const {
  std::chrono::steady_clock::time_point last{std::chrono::steady_clock::duration{session.last_access.load()}};
  return now - last >= limits_.timeout;
}

void SessionList::Touch(Session& session) { session.last_access = Now().time_since_epoch().count(); }

// The flag makes a second call do nothing. EraseLocked relies on that, since it also calls this
// for signed-in sessions, whose anonymous positions are no longer valid.
void SessionList::ForgetAnonymousLocked(Session& session) {
  if (session.signed_in_) return;
  session.signed_in_ = true;  // out of the anonymous lists for good
  anonymous_.erase(session.oldest_position_);
  auto by_address = anonymous_by_address_.find(session.address_);
  by_address->second.erase(session.address_position_);
  if (by_address->second.empty()) anonymous_by_address_.erase(by_address);
}

void SessionList::ForgetSignedInLocked(Session& session) {
  if (!session.account_) return;
  signed_in_.erase(session.signed_in_position_);
  auto by_account = signed_in_by_account_.find(*session.account_);
  by_account->second.erase(session.account_position_);
  if (by_account->second.empty()) signed_in_by_account_.erase(by_account);
  // Reset last, because the account is the key of the lookup above; once empty, it marks the
  // session as not counted.
  session.account_.reset();
}

// Both Forget calls read the session, so they come before the move. The move hands the map's
// reference to `removed`, so erasing the node cannot run the session's destructor under the lock.
void SessionList::EraseLocked(Map::iterator it, std::vector<std::shared_ptr<Session>>& removed) {
  ForgetAnonymousLocked(*it->second);
  ForgetSignedInLocked(*it->second);
  removed.push_back(std::move(it->second));
  sessions_.erase(it);
}

std::shared_ptr<Session> SessionList::Find(std::string_view id) {
  std::vector<std::shared_ptr<Session>> expired;  // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  auto now = Now();
  // A session with a request still under way is not idle, however long that
  // request takes.
  if (Expired(*it->second, now) && it->second->queued.load() == 0) {
    EraseLocked(it, expired);
    return nullptr;
  }
  it->second->last_access = now.time_since_epoch().count();
  return it->second;
}

// Each id is looked up under its own lock, and expired idle sessions met before the live one are
// removed on the way.
std::shared_ptr<Session> SessionList::FindAny(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    if (std::shared_ptr<Session> session = Find(id)) return session;
  }
  return nullptr;
}

namespace {

// The oldest session of the list that is serving no request; nullptr when
// every one is. A session in the middle of logging in (its password hash
// running) must not be pushed out by the newcomers, or an office behind one
// address could never log in: each retry would push out the next user.
// Their number is bounded by the requests the server queues.
Session* OldestIdle(const std::list<Session*>& oldest_first) {
  for (Session* session : oldest_first) {
    if (session->queued.load() == 0) return session;
  }
  return nullptr;
}

}  // namespace

void SessionList::EvictLocked(Session& session, std::vector<std::shared_ptr<Session>>& removed) {
  auto it = sessions_.find(session.id);
  if (it != sessions_.end()) EraseLocked(it, removed);
}

// Makes room for one newcomer, hence the >=: with a cap of 2000 and 2000 sessions from the
// address, one goes and the newcomer makes it 2000 again. When every candidate is busy the loop
// stops, and the newcomer goes over the cap.
void SessionList::EvictOverCapsLocked(const std::string& address, std::vector<std::shared_ptr<Session>>& removed) {
  // True when a session was pushed out.
  auto evict_from = [&](const std::list<Session*>& oldest_first) {
    Session* oldest = OldestIdle(oldest_first);
    if (oldest == nullptr) return false;
    EvictLocked(*oldest, removed);
    return true;
  };
  auto by_address = anonymous_by_address_.find(address);
  while (by_address != anonymous_by_address_.end() && by_address->second.size() >= limits_.max_anonymous_per_address &&
         evict_from(by_address->second)) {
    // Looked up again because evicting the address's last session erases its map entry, and the
    // old iterator with it.
    by_address = anonymous_by_address_.find(address);
  }
  while (anonymous_.size() >= limits_.max_anonymous && evict_from(anonymous_)) {
  }
}

std::shared_ptr<Session> SessionList::Add(std::unique_ptr<WebApplication> application, const std::string& address,
                                          std::optional<WorkerPool::Serial> serial, bool serving) {
  auto session = std::make_shared<Session>(std::string{}, std::move(application), Now(), address, std::move(serial));
  // Set before the session is listed, so another thread's Add cannot take it for idle.
  if (serving) session->queued = 1;
  std::vector<std::shared_ptr<Session>> removed;
  std::lock_guard lock(mutex_);
  EvictOverCapsLocked(address, removed);
  do {
    session->id = NewSecret();
  } while (sessions_.count(session->id) != 0);
  sessions_.emplace(session->id, session);
  session->oldest_position_ = anonymous_.insert(anonymous_.end(), session.get());
  std::list<Session*>& same_address = anonymous_by_address_[address];
  session->address_position_ = same_address.insert(same_address.end(), session.get());
  return session;
}

void SessionList::EvictSignedInLocked(const std::string& account, std::vector<std::shared_ptr<Session>>& removed) {
  auto by_account = signed_in_by_account_.find(account);
  // The front is the account's oldest sign-in. As in EvictOverCapsLocked, one place is left free
  // for the caller's session.
  while (by_account != signed_in_by_account_.end() && by_account->second.size() >= limits_.max_per_account) {
    EvictLocked(*by_account->second.front(), removed);
    by_account = signed_in_by_account_.find(account);
  }
  while (!signed_in_.empty() && signed_in_.size() >= limits_.max_signed_in) {
    // Only at the cap: a scan of the sessions for the one idle longest.
    Session* idlest = signed_in_.front();
    for (Session* candidate : signed_in_) {
      if (candidate->last_access.load() < idlest->last_access.load()) idlest = candidate;
    }
    EvictLocked(*idlest, removed);
  }
}

std::vector<std::shared_ptr<Session>> SessionList::MarkSignedIn(Session& session, const std::string& account) {
  std::vector<std::shared_ptr<Session>> removed;
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(session.id);
  // A session removed meanwhile must not be listed again: the lists would keep a pointer that
  // outlives it.
  if (it == sessions_.end() || it->second.get() != &session) return removed;
  ForgetAnonymousLocked(session);
  // The session gives up its old place before the caps are applied, so a repeated sign-in neither
  // counts twice nor pushes itself out.
  ForgetSignedInLocked(session);
  EvictSignedInLocked(account, removed);
  session.account_ = account;
  session.signed_in_position_ = signed_in_.insert(signed_in_.end(), &session);
  std::list<Session*>& same_account = signed_in_by_account_[account];
  session.account_position_ = same_account.insert(same_account.end(), &session);
  return removed;
}

std::string SessionList::Renew(Session& session) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(session.id);
  if (it == sessions_.end() || it->second.get() != &session) return session.id;
  // A map key cannot be changed in place, so the entry is erased and added anew, with `keep`
  // owning the session in between. The other lists hold pointers, not ids, and need no change.
  std::shared_ptr<Session> keep = std::move(it->second);
  sessions_.erase(it);
  do {
    session.id = NewSecret();
  } while (sessions_.count(session.id) != 0);
  sessions_.emplace(session.id, std::move(keep));
  return session.id;
}

void SessionList::Remove(Session& session) {
  std::vector<std::shared_ptr<Session>> removed;
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(session.id);
  if (it != sessions_.end() && it->second.get() == &session) EraseLocked(it, removed);
}

std::size_t SessionList::Sweep() {
  std::vector<std::shared_ptr<Session>> removed;
  {
    std::lock_guard lock(mutex_);
    auto now = Now();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      Session& session = *it->second;
      // Taken before the erase, which invalidates `it` but no other iterator of the map.
      auto next = std::next(it);
      // A session busy with a request, or with requests waiting, is not idle,
      // however long they take.
      std::unique_lock busy(session.mutex, std::try_to_lock);
      // The session's mutex was only tried: waiting for a running request here would hold the
      // list's lock and stall every lookup.
      if (busy.owns_lock() && session.queued.load() == 0 && Expired(session, now)) {
        busy.unlock();
        EraseLocked(it, removed);
      }
      it = next;
    }
  }
  // The sessions' objects (pages, application data) are destroyed here,
  // outside the list's lock.
  return removed.size();
}

std::size_t SessionList::size() const {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

std::size_t SessionList::signed_in() const {
  std::lock_guard lock(mutex_);
  return signed_in_.size();
}

// Under one lock, this and signed_in() would add up to size(); separate calls may not, as sessions
// can change group between them.
std::size_t SessionList::anonymous() const {
  std::lock_guard lock(mutex_);
  return anonymous_.size();
}

}  // namespace web

