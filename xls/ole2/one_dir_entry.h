#pragma once
// The directory as a tree, for leaving entries out of a copy: one
// OneDirEntry per 128-byte slot in directory order, and the deletion of named
// entries with their subtrees, repairing the red-black tree's links around them.

#include <cstdint>
#include <string>
#include <vector>

#include "xls/ole2/ole2_constants.h"

namespace xls::ole2 {

struct OneDirEntry {
  OneDirEntry(std::u16string a_name, int32_t a_left_sid, int32_t a_right_sid, int32_t a_child_sid, DECOLOR a_color)
      : name(std::move(a_name)), left_sid(a_left_sid), right_sid(a_right_sid), child_sid(a_child_sid), color(a_color) {}

  std::u16string name;
  int32_t left_sid;  // negative: none
  int32_t right_sid;
  int32_t child_sid;
  bool deleted = false;
  DECOLOR color;
};

// Marks every entry after the root whose name is one of `names` (exact
// match) deleted with its whole subtree (its child and everything below;
// its own siblings stay), then relinks the tree from the root so that no link
// points to a deleted entry. Returns true when a deleted named entry was
// black (the caller then makes every entry black). Links that leave the list
// or trees that loop throw "Error reading Excel records. File invalid".
bool DeleteEntries(std::vector<OneDirEntry>& entries, const std::vector<std::u16string>& names);

}  // namespace xls::ole2
