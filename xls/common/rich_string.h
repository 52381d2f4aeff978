#pragma once
// Rich text as the model hands it out: a text and its formatting runs.

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

// A formatting run: from character `first_char` (UTF-16 index) on, font `font_index`.
struct RTFRun {
  uint16_t first_char = 0;
  uint16_t font_index = 0;
  friend bool operator==(const RTFRun&, const RTFRun&) = default;
};

using RTFRunList = std::vector<RTFRun>;

struct RichString {
  std::string value;  // UTF-8
  RTFRunList rtf_runs;
};

}  // namespace xls
