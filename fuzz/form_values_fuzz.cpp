// Decodes arbitrary bytes as an application/x-www-form-urlencoded body and
// runs the text checks every submitted field passes: nothing may crash, hang
// or throw, and the checks must agree with each other.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "web/form_text.h"
#include "web/form_values.h"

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
    }
  }
  if (form.IsValidText() != all_valid) __builtin_trap();
  // The raw input is a text like any field's.
  if (web::IsValidFormText(body)) (void)web::CharacterCount(body);
  return 0;
}
