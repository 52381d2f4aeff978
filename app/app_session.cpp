/*
 * Keeps one browser session's identity and takes logins and registrations through the throttle and
 * limiters before the accounts table is touched. A successful login or resume sets the name, level
 * and account key together; IssueDeviceCookie and TakeAction then work on that key, so they belong
 * after one of the two.
 */
#include "app/app_session.h"

namespace app {

// A null throttle or limiter is replaced by one of this session alone, so its counts are not
// shared. A null cookie signer gets a fresh random key, under which earlier cookies do not verify.
AppSession::AppSession(const db::Database& database, const AccountOptions& accounts, std::string ip)
    : database_(database),
      clock_(accounts.clock ? accounts.clock : SystemClock()),
      accounts_(database, accounts),
      login_throttle_(accounts.login_throttle ? accounts.login_throttle : std::make_shared<LoginThrottle>()),
      action_limiter_(accounts.action_limiter ? accounts.action_limiter : AccountOptions{}.action_limiter),
      registration_limiter_(accounts.registration_limiter ? accounts.registration_limiter
                                                          : AccountOptions{}.registration_limiter),
      registration_total_(accounts.registration_total ? accounts.registration_total : AccountOptions{}.registration_total),
      device_cookies_(accounts.device_cookies ? accounts.device_cookies : AccountOptions{}.device_cookies),
      ip_(std::move(ip)) {}

ReportStore& AppSession::reports() {
  if (!reports_) {
    reports_ = std::make_unique<ReportStore>(database_, clock_);
    // The store gets the timeout only here, so set_find_timeout has to come before the call that
    // opens it.
    reports_->set_find_timeout(find_timeout_);
  }
  return *reports_;
}

bool AppSession::login(std::string_view user, std::string_view psw, const std::vector<std::string>& device_cookies) {
  const std::string key = LoginThrottle::NameKey(user);
  std::string device;
  for (const std::string& cookie : device_cookies) {
    device = device_cookies_->DeviceOf(cookie, key);
    if (!device.empty()) break;
  }
  // Begin comes before the check, so a throttled attempt throws without costing a query or an
  // argon2id verification.
  LoginThrottle::Attempt attempt = login_throttle_->Begin(user, ip_, device);
  std::optional<Account> account = accounts_.CheckAccount(user, psw);
  if (!account) {
    attempt.Failed();
    return false;
  }
  attempt.Succeeded();
  // The stored spelling: what other users see as the handler.
  uname_ = std::move(account->name);
  ulevel_ = std::move(account->level);
  account_key_ = key;
  return true;
}

bool AppSession::resume(std::string_view user) {
  std::optional<std::string> level = accounts_.LevelOf(user);
  if (!level) return false;
  // The name is kept as passed in, not as the row spells it, so `user` has to be the stored name.
  uname_ = std::string(user);
  ulevel_ = std::move(*level);
  account_key_ = LoginThrottle::NameKey(user);
  return true;
}

int AppSession::reguser(std::string_view user, std::string_view upass) {
  if (!registration_limiter_->TryTake(ip_)) throw RegistrationThrottled();
  if (!registration_total_->TryTake("")) {
    // The overall limit refused, so the address gets its registration back. Once both are taken
    // they stay spent, even when Register returns 0 or throws.
    registration_limiter_->GiveBack(ip_);
    throw RegistrationThrottled();
  }
  return accounts_.Register(user, upass);
}

std::string AppSession::IssueDeviceCookie() const { return device_cookies_->Issue(account_key_); }

void AppSession::TakeAction() {
  if (!action_limiter_->TryTake(account_key_)) throw ActionThrottled();
}

void AppSession::loguser(std::string_view user) { accounts_.LogLogin(user, ip_); }

}  // namespace app
