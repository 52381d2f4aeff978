// Leaving entries out of a copy: the named entries go with their subtrees,
// the tree is relinked around them, and everything else is copied.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/xls/ole2/cfb_builder.h"
#include "xls/common/little_endian.h"
#include "xls/common/xls_error.h"
#include "xls/ole2/compound_file.h"
#include "xls/ole2/one_dir_entry.h"

namespace xls::ole2 {
namespace {

using testing::BuildCfb;
using testing::Bytes;
using testing::CfbEntry;
using testing::ToString;

OneDirEntry E(const char16_t* name, int32_t left, int32_t right, int32_t child, DECOLOR color = DECOLOR_RED) {
  return OneDirEntry(name, left, right, child, color);
}

// Every entry left is reached from the root exactly once, and no link points
// at a deleted entry or out of the list.
void ExpectProperTree(const std::vector<OneDirEntry>& entries) {
  std::vector<int> reached(entries.size(), 0);
  std::vector<int32_t> todo = {0};
  reached[0] = 1;
  while (!todo.empty()) {
    const OneDirEntry& entry = entries[static_cast<size_t>(todo.back())];
    todo.pop_back();
    for (int32_t link : {entry.left_sid, entry.right_sid, entry.child_sid}) {
      if (link < 0) continue;
      ASSERT_LT(static_cast<size_t>(link), entries.size());
      EXPECT_FALSE(entries[static_cast<size_t>(link)].deleted) << "link to deleted entry " << link;
      if (++reached[static_cast<size_t>(link)] > 1) {
        ADD_FAILURE() << "entry " << link << " reached twice";
        return;
      }
      todo.push_back(link);
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(reached[i], entries[i].deleted ? 0 : 1) << "entry " << i;
  }
}

TEST(DeleteEntries, LeafAndSingleSiblingCases) {
  // root -> B; B.left = A; B.right = C; A and C leaves.
  std::vector<OneDirEntry> t = {E(u"Root", -1, -1, 2), E(u"A", -1, -1, -1), E(u"B", 1, 3, -1), E(u"C", -1, -1, -1)};
  EXPECT_FALSE(DeleteEntries(t, {u"A"}));
  EXPECT_TRUE(t[1].deleted);
  EXPECT_EQ(t[2].left_sid, -1);
  EXPECT_EQ(t[2].right_sid, 3);

  std::vector<OneDirEntry> u = {E(u"Root", -1, -1, 2), E(u"A", -1, -1, -1), E(u"B", -1, 3, -1, DECOLOR_BLACK),
                                E(u"C", -1, -1, -1)};
  EXPECT_TRUE(DeleteEntries(u, {u"B"}));  // a black entry went
  EXPECT_EQ(u[0].child_sid, 3);            // its only sibling takes its place
  EXPECT_FALSE(DeleteEntries(u, {u"b"}));  // names match exactly
}

TEST(DeleteEntries, LeftmostOfTheRightSubtreeTakesThePlace) {
  // root -> B; B.left = A, B.right = D; D.left = C (C.right = X); D.right = E.
  std::vector<OneDirEntry> t = {E(u"Root", -1, -1, 2), E(u"A", -1, -1, -1), E(u"B", 1, 4, -1),
                                E(u"C", -1, 6, -1),    E(u"D", 3, 5, -1),  E(u"E", -1, -1, -1),
                                E(u"X", -1, -1, -1)};
  DeleteEntries(t, {u"B"});
  EXPECT_EQ(t[0].child_sid, 3);  // C
  EXPECT_EQ(t[3].left_sid, 1);   // takes B's left
  EXPECT_EQ(t[3].right_sid, 4);  // and B's right
  EXPECT_EQ(t[4].left_sid, 6);   // C's former right subtree moves to D's left
  ExpectProperTree(t);

  // When the heir is the right child itself it keeps its own right link.
  std::vector<OneDirEntry> u = {E(u"Root", -1, -1, 2), E(u"A", -1, -1, -1), E(u"B", 1, 3, -1), E(u"C", -1, 4, -1),
                                E(u"D", -1, -1, -1)};
  DeleteEntries(u, {u"B"});
  EXPECT_EQ(u[0].child_sid, 3);
  EXPECT_EQ(u[3].left_sid, 1);
  EXPECT_EQ(u[3].right_sid, 4);
  ExpectProperTree(u);
}

TEST(DeleteEntries, SubtreesGoAlongAndLoopsFail) {
  // S is a storage holding I and J; deleting S removes all three, its sibling T stays.
  std::vector<OneDirEntry> t = {E(u"Root", -1, -1, 1), E(u"S", -1, 4, 2), E(u"I", -1, 3, -1), E(u"J", -1, -1, -1),
                                E(u"T", -1, -1, -1)};
  DeleteEntries(t, {u"S"});
  EXPECT_TRUE(t[1].deleted && t[2].deleted && t[3].deleted);
  EXPECT_FALSE(t[4].deleted);
  EXPECT_EQ(t[0].child_sid, 4);
  ExpectProperTree(t);

  std::vector<OneDirEntry> loop = {E(u"Root", -1, -1, 1), E(u"S", -1, 2, -1), E(u"T", 1, -1, -1)};
  std::vector<OneDirEntry> outside = {E(u"Root", -1, -1, 1), E(u"S", -1, 9, -1)};
  EXPECT_THROW(DeleteEntries(outside, {u"S"}), XlsError);
  // A loop among siblings is repaired away: T takes S's place under the root
  // and its link back to S, which would now point at itself, is cut.
  DeleteEntries(loop, {u"S"});
  EXPECT_TRUE(loop[1].deleted);
  EXPECT_FALSE(loop[2].deleted);
  EXPECT_EQ(loop[0].child_sid, 2);
  EXPECT_EQ(loop[2].left_sid, -1);
  EXPECT_EQ(loop[2].right_sid, -1);
  ExpectProperTree(loop);
}

TEST(DeleteEntries, CopyLeavesTheStorageOut) {
  const std::vector<CfbEntry> entries = {
      {"Workbook", Bytes(5000, 1)},         {"Keep", Bytes(300, 2)},
      {"Storage", {}, true},                {"Inner", Bytes(200, 4), false, 3},
      {"InnerBig", Bytes(6000, 5), false, 3}, {"After", Bytes(7000, 6)},
  };
  const std::string source = ToString(BuildCfb(entries));
  std::istringstream in(source);
  std::ostringstream out;
  {
    Ole2File file(in);
    file.PrepareForWrite(out, "Workbook", {"Storage"});
    file.WriteRaw("new", 3);
  }
  std::istringstream back(out.str());
  Ole2File file(back);
  const auto dir = file.DirectoryEntries();
  EXPECT_EQ(dir[3].ObjType(), STGTY_INVALID);  // Storage cleared
  EXPECT_EQ(dir[4].NameSize(), 0);
  EXPECT_EQ(dir[5].SectStart(), 0u);
  EXPECT_EQ(Ole2Directory::GetLeftSid(dir[5].Data(), 0), kNoStream);
  for (const auto& e : dir) {
    if (e.NameSize() > 0) {
      EXPECT_EQ(Ole2Directory::GetColor(e.Data(), 0), DECOLOR_BLACK);
    }
  }
  for (const char* name : {"Keep", "After"}) {
    file.SelectStream(name);
    std::vector<uint8_t> data(static_cast<size_t>(file.Length()));
    file.ReadMem(data.data(), static_cast<int32_t>(data.size()));
    EXPECT_EQ(data, entries[name[0] == 'K' ? 1 : 5].data) << name;
  }
  // Nothing reaches the deleted entries from the root any more.
  std::vector<uint32_t> todo = {Ole2Directory::GetChildSid(dir[0].Data(), 0)};
  size_t reached = 0;
  while (!todo.empty()) {
    const uint32_t s = todo.back();
    todo.pop_back();
    if (s == kNoStream) continue;
    ASSERT_LT(s, dir.size());
    ASSERT_GT(dir[s].NameSize(), 0) << s;
    ++reached;
    todo.push_back(Ole2Directory::GetLeftSid(dir[s].Data(), 0));
    todo.push_back(Ole2Directory::GetRightSid(dir[s].Data(), 0));
    todo.push_back(Ole2Directory::GetChildSid(dir[s].Data(), 0));
  }
  EXPECT_EQ(reached, 3u);  // Workbook, Keep, After
}

}  // namespace
}  // namespace xls::ole2
