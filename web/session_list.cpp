#include "web/session_list.h"

#include <sodium.h>

#include <stdexcept>

namespace web {
namespace {

constexpr std::size_t kSecretBytes = 32;

}  // namespace

Session::Session(std::string session_id, std::unique_ptr<WebApplication> app, std::chrono::steady_clock::time_point now)
    : id(std::move(session_id)), application(std::move(app)), last_access(now.time_since_epoch().count()) {}

SessionList::SessionList(std::chrono::milliseconds timeout, SteadyClock clock)
    : timeout_(timeout), clock_(std::move(clock)) {
  if (sodium_init() < 0) throw std::runtime_error("the random number source cannot be initialised");
}

SessionList::~SessionList() = default;

std::string SessionList::NewSecret() {
  unsigned char bytes[kSecretBytes];
  randombytes_buf(bytes, sizeof bytes);
  char hex[kSecretBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, kSecretBytes * 2);
}

std::chrono::steady_clock::time_point SessionList::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

bool SessionList::Expired(const Session& session, std::chrono::steady_clock::time_point now) const {
  std::chrono::steady_clock::time_point last{std::chrono::steady_clock::duration{session.last_access.load()}};
  return now - last >= timeout_;
}

void SessionList::Touch(Session& session) { session.last_access = Now().time_since_epoch().count(); }

std::shared_ptr<Session> SessionList::Find(std::string_view id) {
  std::shared_ptr<Session> expired;  // destroyed after the lock is released
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  auto now = Now();
  if (Expired(*it->second, now)) {
    expired = std::move(it->second);
    sessions_.erase(it);
    return nullptr;
  }
  it->second->last_access = now.time_since_epoch().count();
  return it->second;
}

std::shared_ptr<Session> SessionList::Add(std::unique_ptr<WebApplication> application) {
  auto session = std::make_shared<Session>(std::string{}, std::move(application), Now());
  std::lock_guard lock(mutex_);
  do {
    session->id = NewSecret();
  } while (sessions_.count(session->id) != 0);
  sessions_.emplace(session->id, session);
  return session;
}

std::string SessionList::Renew(Session& session) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(session.id);
  if (it == sessions_.end() || it->second.get() != &session) return session.id;
  std::shared_ptr<Session> keep = std::move(it->second);
  sessions_.erase(it);
  do {
    session.id = NewSecret();
  } while (sessions_.count(session.id) != 0);
  sessions_.emplace(session.id, std::move(keep));
  return session.id;
}

void SessionList::Remove(Session& session) {
  std::shared_ptr<Session> removed;
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(session.id);
  if (it != sessions_.end() && it->second.get() == &session) {
    removed = std::move(it->second);
    sessions_.erase(it);
  }
}

std::size_t SessionList::Sweep() {
  std::vector<std::shared_ptr<Session>> removed;
  {
    std::lock_guard lock(mutex_);
    auto now = Now();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      Session& session = *it->second;
      // A session busy with a request is not idle, however long it takes.
      std::unique_lock busy(session.mutex, std::try_to_lock);
      if (busy.owns_lock() && Expired(session, now)) {
        busy.unlock();
        removed.push_back(std::move(it->second));
        it = sessions_.erase(it);
      } else {
        ++it;
      }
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

}  // namespace web
