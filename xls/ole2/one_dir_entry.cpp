#include "xls/ole2/one_dir_entry.h"

#include <algorithm>
#include <string>

#include "xls/common/messages.h"
#include "xls/common/xls_error.h"

namespace xls::ole2 {

namespace {


class Tree {
 public:
  explicit Tree(std::vector<OneDirEntry>& entries) : e_(entries) {}

  OneDirEntry& At(int32_t sid) {
    if (sid < 0 || static_cast<size_t>(sid) >= e_.size()) ThrowFileInvalid();
    return e_[static_cast<size_t>(sid)];
  }

  // Marks `sid`'s child and everything below it (left, right and child links).
  void MarkSubtree(int32_t sid) {
    std::vector<bool> seen(e_.size(), false);
    std::vector<int32_t> todo;
    if (At(sid).child_sid >= 0) todo.push_back(At(sid).child_sid);
    while (!todo.empty()) {
      const int32_t s = todo.back();
      todo.pop_back();
      OneDirEntry& entry = At(s);
      if (s == 0 || seen[static_cast<size_t>(s)]) continue;  // a link back up: the tree loops
      seen[static_cast<size_t>(s)] = true;
      entry.deleted = true;
      for (int32_t link : {entry.left_sid, entry.right_sid, entry.child_sid}) {
        if (link >= 0) todo.push_back(link);
      }
    }
  }

  // Replaces `link` while it points to a deleted entry other than the root.
  void FixLink(int32_t& link) {
    size_t steps = 0;
    while (link > 0 && At(link).deleted) {
      if (++steps > e_.size()) ThrowFileInvalid();
      OneDirEntry& gone = At(link);
      if (gone.left_sid < 0 && gone.right_sid < 0) {
        link = -1;
      } else if (gone.left_sid < 0) {
        link = gone.right_sid;
      } else if (gone.right_sid < 0) {
        link = gone.left_sid;
      } else {
        // The leftmost entry of the right subtree takes the deleted entry's place.
        int32_t parent = -1;
        int32_t s = gone.right_sid;
        size_t walk = 0;
        while (At(s).left_sid >= 0) {
          if (++walk > e_.size()) ThrowFileInvalid();
          parent = s;
          s = At(s).left_sid;
        }
        OneDirEntry& heir = At(s);
        heir.left_sid = gone.left_sid;
        if (parent >= 0) {
          At(parent).left_sid = heir.right_sid;
          heir.right_sid = gone.right_sid;
        }
        link = s;
      }
    }
  }

  // Repairs every link reachable from the root, each entry once. A link to
  // an entry already reached (a loop, or one that a repair closed, such as a
  // sibling that now points at itself) is cut: a reader would go round it.
  void Repair() {
    std::vector<bool> reached(e_.size(), false);
    std::vector<int32_t> todo = {0};
    reached[0] = true;
    while (!todo.empty()) {
      const int32_t s = todo.back();
      todo.pop_back();
      OneDirEntry& entry = At(s);
      for (int32_t* link : {&entry.left_sid, &entry.right_sid, &entry.child_sid}) {
        FixLink(*link);
        if (*link < 0) continue;
        At(*link);  // in range
        if (reached[static_cast<size_t>(*link)]) {
          *link = -1;
          continue;
        }
        reached[static_cast<size_t>(*link)] = true;
        todo.push_back(*link);
      }
    }
  }

 private:
  std::vector<OneDirEntry>& e_;
};

}  // namespace

bool DeleteEntries(std::vector<OneDirEntry>& entries, const std::vector<std::u16string>& names) {
  if (entries.empty()) ThrowFileInvalid();
  Tree tree(entries);
  bool black_deleted = false;
  for (size_t i = 1; i < entries.size(); ++i) {
    if (std::find(names.begin(), names.end(), entries[i].name) == names.end()) continue;
    entries[i].deleted = true;
    black_deleted = black_deleted || entries[i].color == DECOLOR_BLACK;
    tree.MarkSubtree(static_cast<int32_t>(i));
  }
  XlsAssert(!entries[0].deleted, messages::kCantDeleteRoot.data());
  tree.Repair();
  return black_deleted;
}

}  // namespace xls::ole2
