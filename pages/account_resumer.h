#pragma once
// Brings a signed-in session back on any process: the resume tokens of the
// accounts, kept in the database, and the report page a session that comes
// back with one starts on.
#include <chrono>
#include <string>
#include <string_view>

#include "app/resume_tokens.h"
#include "web/session_resumer.h"

namespace pages {

class AccountResumer : public web::SessionResumer {
 public:
  // `idle`: a token unused that long has ended (the session time-out).
  AccountResumer(const db::Database& database, std::chrono::seconds idle) : tokens_(database, idle) {}

  std::string Issue(web::WebApplication& application) override;
  bool Resume(std::string_view token, web::WebApplication& application) override;
  bool Touch(std::string_view token) override { return tokens_.Touch(token); }
  void End(std::string_view token) override { tokens_.End(token); }

 private:
  app::ResumeTokens tokens_;
};

}  // namespace pages
