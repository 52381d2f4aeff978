#pragma once
// The built-in worksheet functions by their BIFF8 index: name, argument
// counts and the classes the arguments expect. A function whose minimum and
// maximum argument counts are equal is written as tFunc (no count in the
// token), any other as tFuncVar.

#include <cstdint>
#include <string_view>

namespace xls::formula {

struct FunctionInfo {
  uint16_t index;
  std::string_view name;
  uint8_t min_args;
  uint8_t max_args;
  // The class of the result: 'V' value, 'R' reference, 'A' array.
  char result_class;
  // The class each argument expects, in order; the last one repeats.
  std::string_view arg_classes;

  bool IsFixed() const { return min_args == max_args; }
  // The expected class of argument `position` (0-based).
  char ArgClass(int position) const;
};

// Index of the pseudo-function that calls an add-in or macro by name.
inline constexpr uint16_t kExternalFunction = 255;

// The function of `index`, or nullptr when the table has none.
const FunctionInfo* FindFunction(uint16_t index);
// The function called `name` (ASCII, any case), or nullptr.
const FunctionInfo* FindFunction(std::string_view name);

}  // namespace xls::formula
