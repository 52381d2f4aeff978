/*
 * Turns cell values into text for error messages: VariantText picks a form by the kind of the
 * variant and passes numbers and date-times, both as plain numbers, to NumberText.
 */
#include "xls/biff/cell_value_text.h"

#include <charconv>

namespace xls::biff {

std::string NumberText(double value) {
  char buffer[64];
  // The shortest form of a double takes at most 24 characters, so 64 are enough and result.ec
  // needs no check.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string VariantText(const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::kEmpty:
      return "";
    case Variant::Kind::kNumber:
    case Variant::Kind::kDateTime:
      return NumberText(value.AsNumber());
    case Variant::Kind::kText:
      return value.AsText();
    case Variant::Kind::kBoolean:
      return value.AsBoolean() ? "True" : "False";
    case Variant::Kind::kError:
      return std::string(ErrorText(value.AsError()));
  }
  return "";
}

}  // namespace xls::biff
