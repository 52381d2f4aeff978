/*
 * Issues random tokens that lead back to an account and checks them against rows found by their
 * SHA-256. Issue hands out the hex text and stores only its hash; Account hashes what it is given,
 * looks the row up, and either restarts its idle time or deletes it. Touch is Account without the
 * name, and Now is the one clock behind the comparisons.
 */
#include "app/resume_tokens.h"

#include <sodium.h>

#include <stdexcept>

namespace app {
namespace {

constexpr std::size_t kTokenBytes = 32;

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // One byte more than the digits, since sodium_bin2hex also writes a closing NUL, which pop_back
  // drops.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

bool WellFormed(std::string_view token) {
  if (token.size() != kTokenBytes * 2) return false;
  for (char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string HashOf(std::string_view token) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return Hex(digest, sizeof digest);
}

}  // namespace

ResumeTokens::ResumeTokens(const db::Database& database, std::chrono::seconds idle, std::function<long long()> now)
    : table_(database), idle_(idle), now_(std::move(now)) {
  // sodium_init gives 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("the random number source cannot be initialised");
}

long long ResumeTokens::Now() const {
  if (now_) return now_();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ResumeTokens::Issue(const std::string& uname) const {
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  const std::string token = Hex(bytes, sizeof bytes);
  const long long now = Now();
  table_.DeleteUsedBefore(now - idle_.count());
  table_.Insert(HashOf(token), uname, now);
  return token;
}

std::optional<std::string> ResumeTokens::Account(std::string_view token) const {
  if (!WellFormed(token)) return std::nullopt;
  const std::string hash = HashOf(token);
  std::optional<db::ResumeTokenRow> row = table_.Find(hash);
  if (!row) return std::nullopt;
  const long long now = Now();
  // With idle 600 and a last use at 1000, a token lives at 1599 and is removed at 1600.
  if (now - row->last_used >= idle_.count()) {
    table_.Delete(hash);
    return std::nullopt;
  }
  table_.Touch(hash, now);
  return row->uname;
}

bool ResumeTokens::Touch(std::string_view token) const { return Account(token).has_value(); }

void ResumeTokens::End(std::string_view token) const {
  if (WellFormed(token)) table_.Delete(HashOf(token));
}

}  // namespace app
