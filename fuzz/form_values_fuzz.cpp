// Decodes arbitrary bytes as an application/x-www-form-urlencoded body and
// runs the text checks every submitted field passes, and the normalisation
// of user names over every valid value: nothing may crash, hang or throw,
// and the checks must agree with each other.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/user_name.h"
#include "web/form_text.h"
#include "web/form_values.h"

namespace {

// A name that passed is its own normal form, under the same key.
void CheckUserName(std::string_view text) {
  const std::optional<app::UserName> name = app::NormalizeUserName(text);
  const std::string key = app::UserNameKey(text);
  if (!name) return;
  const std::optional<app::UserName> again = app::NormalizeUserName(name->name);
  if (!again || again->name != name->name || again->key != name->key) __builtin_trap();
  if (app::UserNameKey(name->name) != key) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const web::FormValues form = web::FormValues::Parse(body);
  bool all_valid = true;
  for (const auto& [name, value] : form.fields()) {
    if (!form.Has(name) || !form.Get(name)) __builtin_trap();
    for (std::string_view text : {std::string_view(name), std::string_view(value)}) {
      if (!web::IsValidFormText(text)) {
        all_valid = false;
        continue;
      }
      // Every character of valid text takes one to four bytes.
      const std::size_t chars = web::CharacterCount(text);
      if (chars > text.size() || chars * 4 < text.size()) __builtin_trap();
      CheckUserName(text);
    }
  }
  if (form.IsValidText() != all_valid) __builtin_trap();
  // The raw input is a text like any field's.
  if (web::IsValidFormText(body)) (void)web::CharacterCount(body);
  return 0;
}
