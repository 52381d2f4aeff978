#pragma once
// The fields of a submitted page form, decoded.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace web {

class FormValues {
 public:
  FormValues() = default;
  // Parses an application/x-www-form-urlencoded body ("+" is a blank).
  static FormValues Parse(std::string_view body);

  void Add(std::string name, std::string value);
  // The last value sent under this name; a browser sends each field once.
  std::optional<std::string> Get(std::string_view name) const;
  std::string GetOr(std::string_view name, std::string_view fallback) const;
  bool Has(std::string_view name) const;
  // True when every name and value is well-formed UTF-8 without NUL.
  bool IsValidText() const;

  using Fields = std::multimap<std::string, std::string, std::less<>>;
  const Fields& fields() const { return values_; }

 private:
  Fields values_;
};

}  // namespace web
