// Device cookies: only a cookie this key signed for this account, and not
// yet expired, names a device; the key comes from the settings or its file.
#include "app/device_cookie.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace app {
namespace {

using namespace std::chrono_literals;

// The cookies read the time through At(), which looks at now_ on each call, so a test moves time
// on by changing now_ and never has to sleep. The key is a fixed run of one letter, which lets
// other objects be built with the same key or a different one.
class DeviceCookieTest : public ::testing::Test {
 protected:
  Clock At() {
    return [this] { return now_; };
  }
  TimePoint now_ = TimePoint(std::chrono::seconds(1'800'000'000));
  DeviceCookies cookies_{std::string(DeviceCookies::kKeyBytes, 'k'), 3600s, At()};
};

TEST_F(DeviceCookieTest, AnIssuedCookieNamesItsDeviceForItsAccountOnly) {
  const std::string cookie = cookies_.Issue("alice");
  const std::string device = cookies_.DeviceOf(cookie, "alice");
  EXPECT_EQ(device.size(), 32u);
  EXPECT_EQ(cookie.rfind(device, 0), 0u);
  EXPECT_EQ(cookies_.DeviceOf(cookie, "bob"), "") << "for another account";
  // The account name counts to the last character; a blank at the end makes it another account.
  EXPECT_EQ(cookies_.DeviceOf(cookie, "alice "), "");
  EXPECT_NE(cookies_.DeviceOf(cookies_.Issue("alice"), "alice"), device) << "each login is a device of its own";
}

TEST_F(DeviceCookieTest, ForgedOrMalformedCookiesNameNoDevice) {
  const std::string cookie = cookies_.Issue("alice");
  std::string other_device = cookie;
  // Picks a character that surely differs from the present one, so the cookie is changed whatever
  // device was drawn.
  other_device[0] = other_device[0] == 'a' ? 'b' : 'a';
  std::string later = cookie;
  // Alters the field after the first dot and keeps the old signature, which must then no longer
  // match.
  later.replace(later.find('.') + 1, 1, "9");
  std::string bad_mac = cookie;
  bad_mac.back() = bad_mac.back() == '0' ? '1' : '0';
  DeviceCookies other_key(std::string(DeviceCookies::kKeyBytes, 'x'), 3600s, At());
  // Besides the altered cookies, the list has one signed with another key and texts that are
  // empty, cut short, too long or have a part too many. Each must give an empty device, not an
  // exception.
  for (const std::string& forged : {other_device, later, bad_mac, other_key.Issue("alice"), std::string(),
                                    std::string("."), std::string(".."), cookie + ".", cookie.substr(0, 40),
                                    std::string(200, 'a')}) {
    SCOPED_TRACE(forged);
    EXPECT_EQ(cookies_.DeviceOf(forged, "alice"), "");
  }
}

TEST_F(DeviceCookieTest, ACookieEndsWithItsLifetime) {
  const std::string cookie = cookies_.Issue("alice");
  now_ += 3599s;
  EXPECT_NE(cookies_.DeviceOf(cookie, "alice"), "");
  // Exactly 3600 s after issue the cookie is over: its last valid second is 3599.
  now_ += 1s;
  EXPECT_EQ(cookies_.DeviceOf(cookie, "alice"), "") << "expired";
}

TEST_F(DeviceCookieTest, AKeyDerivedForAnotherUseIsTheSameOnEveryProcessAndDiffersByUseAndKey) {
  const std::string derived = cookies_.DerivedKey("login page token");
  EXPECT_EQ(derived.size(), DeviceCookies::kKeyBytes);
  EXPECT_NE(derived, std::string(DeviceCookies::kKeyBytes, 'k'));
  // The lifetime differs on purpose; only the key and the use may shape the derived key.
  DeviceCookies same_key(std::string(DeviceCookies::kKeyBytes, 'k'), 60s, At());
  EXPECT_EQ(same_key.DerivedKey("login page token"), derived);
  EXPECT_NE(cookies_.DerivedKey("another use"), derived);
  DeviceCookies other_key(std::string(DeviceCookies::kKeyBytes, 'x'), 3600s, At());
  EXPECT_NE(other_key.DerivedKey("login page token"), derived);
}

TEST(DeviceKeyTest, TheKeyComesFromTheSettingOrItsFile) {
  const std::string hex(64, 'a');
  // Two hex digits make a byte, so 64 digits give the 32 bytes of a key.
  EXPECT_EQ(DeviceCookies::LoadKey(hex, ""), std::string(32, '\xaa'));
  // One digit short, two too many, and the right length with a letter that is no hex digit.
  for (const std::string& bad : {std::string(63, 'a'), std::string(66, 'a'), std::string(64, 'g')}) {
    EXPECT_THROW(DeviceCookies::LoadKey(bad, ""), std::invalid_argument) << bad;
  }
  // Without either, a new key each time.
  EXPECT_NE(DeviceCookies::LoadKey(std::nullopt, ""), DeviceCookies::LoadKey(std::nullopt, ""));

  // The process id keeps test runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("wr-device-key-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "device.key").string();
  // The file does not exist yet, so this call makes the key and writes it.
  const std::string made = DeviceCookies::LoadKey(std::nullopt, file);
  EXPECT_EQ(made.size(), DeviceCookies::kKeyBytes);
  EXPECT_EQ(DeviceCookies::LoadKey(std::nullopt, file), made) << "kept across starts";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask leaves the permission bits: only the owner may read or write the key.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The setting wins over the file.
  EXPECT_EQ(DeviceCookies::LoadKey(hex, file), std::string(32, '\xaa'));
  std::ofstream(file) << "not a key\n";
  // A damaged file is an error; a new key put in its place without notice would end the cookies
  // already issued.
  EXPECT_THROW(DeviceCookies::LoadKey(std::nullopt, file), std::runtime_error);
  // A missing folder is not created, so the key could not be kept and loading fails.
  EXPECT_THROW(DeviceCookies::LoadKey(std::nullopt, (dir / "missing" / "k").string()), std::runtime_error);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace app
