#include "app/app_session.h"

namespace app {

AppSession::AppSession(const db::Database& database, const AccountOptions& accounts, std::string ip)
    : database_(database),
      clock_(accounts.clock ? accounts.clock : SystemClock()),
      accounts_(database, accounts),
      login_throttle_(accounts.login_throttle ? accounts.login_throttle : std::make_shared<LoginThrottle>()),
      ip_(std::move(ip)) {}

ReportStore& AppSession::reports() {
  if (!reports_) reports_ = std::make_unique<ReportStore>(database_, clock_);
  return *reports_;
}

bool AppSession::login(std::string_view user, std::string_view psw) {
  LoginThrottle::Attempt attempt = login_throttle_->Begin(user, ip_);
  std::optional<std::string> level = accounts_.CheckLogin(user, psw);
  if (!level) {
    attempt.Failed();
    return false;
  }
  attempt.Succeeded();
  uname_ = std::string(user);
  ulevel_ = std::move(*level);
  return true;
}

bool AppSession::resume(std::string_view user) {
  std::optional<std::string> level = accounts_.LevelOf(user);
  if (!level) return false;
  uname_ = std::string(user);
  ulevel_ = std::move(*level);
  return true;
}

int AppSession::reguser(std::string_view user, std::string_view upass) { return accounts_.Register(user, upass); }

void AppSession::loguser(std::string_view user) { accounts_.LogLogin(user, ip_); }

}  // namespace app
