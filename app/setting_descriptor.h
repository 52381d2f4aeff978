#pragma once
// One setting as the settings table describes it: its place in the settings
// file, its environment variable and flag, its bounds and the member of
// Settings it fills. The loader, the help text and DescribeSettings all read
// the one table (setting_table.h), so a new setting is one line there.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/password_hash.h"
#include "app/settings.h"

namespace app {

// The kinds of value a setting takes, the same in every source. A text list
// is a TOML array of texts in the file, comma-separated elsewhere.
enum class SettingKind { kInteger, kText, kBoolean, kTextList };

using SettingValue = std::variant<long long, std::string, bool, std::vector<std::string>>;

// How a setting reaches its member. `store` gets a value of the setting's
// kind, already within its range; it throws std::invalid_argument for a
// value the member cannot take. `show` gives the value as text, or nothing
// while it is unset.
struct SettingBinding {
  SettingKind kind;
  void (*store)(Settings& settings, const SettingValue& value);
  std::optional<std::string> (*show)(const Settings& settings);
};

struct SettingRange {
  long long low = 0;
  long long high = 0;
};

enum SettingTrait : unsigned {
  kPlain = 0,
  kSecret = 1,   // never from a flag, masked in DescribeSettings
  kSeconds = 2,  // an integer number of seconds
  kAlias = 4,    // an older name of the member of the setting before it
};

struct SettingDescriptor {
  std::string_view section;
  std::string_view key;
  std::string_view environment;  // "" when the environment cannot set it
  std::string_view flag;         // "" when the command line cannot set it
  SettingRange range;            // integers only
  SettingBinding member;
  std::string_view help;
  unsigned traits = kPlain;
  std::string_view label = {};  // how messages name it; "" means "section.key"
};

namespace setting_binding {

inline void Assign(int& target, const SettingValue& value) {
  target = static_cast<int>(std::get<long long>(value));
}
inline void Assign(long long& target, const SettingValue& value) { target = std::get<long long>(value); }
inline void Assign(std::size_t& target, const SettingValue& value) {
  target = static_cast<std::size_t>(std::get<long long>(value));
}
inline void Assign(bool& target, const SettingValue& value) { target = std::get<bool>(value); }
inline void Assign(std::string& target, const SettingValue& value) { target = std::get<std::string>(value); }
inline void Assign(std::vector<std::string>& target, const SettingValue& value) {
  target = std::get<std::vector<std::string>>(value);
}
inline void Assign(PasswordCost& target, const SettingValue& value) {
  target = ParsePasswordCost(std::get<std::string>(value));
}
template <typename T>
void Assign(std::optional<T>& target, const SettingValue& value) {
  T member{};
  Assign(member, value);
  target = std::move(member);
}

inline std::string Text(int value) { return std::to_string(value); }
inline std::string Text(long long value) { return std::to_string(value); }
inline std::string Text(std::size_t value) { return std::to_string(value); }
inline std::string Text(bool value) { return value ? "true" : "false"; }
inline std::string Text(const std::string& value) { return value; }
inline std::string Text(const std::vector<std::string>& value) {
  std::string text;
  for (const std::string& item : value) text += (text.empty() ? "" : ",") + item;
  return text;
}
inline std::string Text(PasswordCost value) { return std::string(PasswordCostName(value)); }

template <typename T>
std::optional<std::string> Show(const T& value) {
  return Text(value);
}
template <typename T>
std::optional<std::string> Show(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return Text(*value);
}

template <typename T>
struct KindOf;
template <>
struct KindOf<int> : std::integral_constant<SettingKind, SettingKind::kInteger> {};
template <>
struct KindOf<long long> : std::integral_constant<SettingKind, SettingKind::kInteger> {};
template <>
struct KindOf<std::size_t> : std::integral_constant<SettingKind, SettingKind::kInteger> {};
template <>
struct KindOf<bool> : std::integral_constant<SettingKind, SettingKind::kBoolean> {};
template <>
struct KindOf<std::string> : std::integral_constant<SettingKind, SettingKind::kText> {};
template <>
struct KindOf<std::vector<std::string>> : std::integral_constant<SettingKind, SettingKind::kTextList> {};
template <>
struct KindOf<PasswordCost> : std::integral_constant<SettingKind, SettingKind::kText> {};
template <typename T>
struct KindOf<std::optional<T>> : KindOf<T> {};

}  // namespace setting_binding

// The binding of `settings.*kSection.*kMember`. `kCheck`, when given, vets
// the value first (throwing std::invalid_argument); `kShow`, when given,
// turns the member into the text DescribeSettings shows.
template <auto kSection, auto kMember, auto kCheck = nullptr, auto kShow = nullptr>
constexpr SettingBinding Field() {
  using Member = std::remove_cvref_t<decltype(std::declval<Settings&>().*kSection.*kMember)>;
  return SettingBinding{
      setting_binding::KindOf<Member>::value,
      [](Settings& settings, const SettingValue& value) {
        if constexpr (!std::is_same_v<decltype(kCheck), std::nullptr_t>) kCheck(value);
        setting_binding::Assign(settings.*kSection.*kMember, value);
      },
      [](const Settings& settings) -> std::optional<std::string> {
        if constexpr (!std::is_same_v<decltype(kShow), std::nullptr_t>) return kShow(settings.*kSection.*kMember);
        else return setting_binding::Show(settings.*kSection.*kMember);
      },
  };
}

}  // namespace app
