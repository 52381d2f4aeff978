/*
 * Checks how a list of sheet names cleans, stores, numbers and renames its entries. Each test
 * fills its own list and then asks it by name; FindFullString reports through its result whether a
 * name is there, and the index it fills in is not looked at. A conflict or a missing name shows up
 * as XlsError, and the count at the end shows that the refused calls neither added nor lost an
 * entry.
 */
#include "xls/model/sheet_name_list.h"

#include <gtest/gtest.h>

#include "xls/common/xls_error.h"

namespace xls::model {
namespace {

TEST(SheetNameListTest, MakeValidSheetNameReplacesAndCuts) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"Q1/Q2: [plan]*", u"Q1_Q2. _plan__"},
      {u"a\\b?c", u"a_b_c"},
      {std::u16string(40, u'x'), std::u16string(31, u'x')},
      {u"Sheet1", u"Sheet1"},
      // A surrogate pair straddling the cut is not split.
      {std::u16string(30, u'x') + u"\U0001F600", std::u16string(30, u'x')},
  };
  // The colon becomes a full stop; the other forbidden characters here become underscores, one for
  // one.
  for (const Case& c : cases) EXPECT_EQ(SheetNameList::MakeValidSheetName(c.in), c.out);
}

TEST(SheetNameListTest, AddRejectsDuplicateCaseSensitively) {
  SheetNameList list;
  list.Add(u"Sheet1");
  list.Add(u"sheet1");  // different case is a different name
  try {
    list.Add(u"Sheet1");
    FAIL() << "duplicate accepted";
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Sheet name already exists: Sheet1");
  }
  EXPECT_EQ(list.Count(), 2);
}

TEST(SheetNameListTest, AddUniqueNameNumbersFromTheFirstEntryOfTheBase) {
  SheetNameList list;
  list.Add(u"Sheet1");
  list.Add(u"Sheet");
  // "Sheet1" is taken, so the number goes on to 2. For the base "Sheet1" the digit is part of the
  // name, and 1 is appended: "Sheet11".
  EXPECT_EQ(list.AddUniqueName(u"Sheet"), u"Sheet2");
  EXPECT_EQ(list.AddUniqueName(u"Sheet1"), u"Sheet11");
  EXPECT_EQ(list.AddUniqueName(u"Other"), u"Other");
  // "Sheet2" exists only as a numbered full name: not added twice.
  EXPECT_EQ(list.AddUniqueName(u"Sheet2"), u"Sheet21");
  int index = 0;
  for (const char16_t* name : {u"Sheet", u"Sheet1", u"Sheet2", u"Sheet11", u"Other", u"Sheet21"}) {
    EXPECT_TRUE(list.FindFullString(name, index)) << std::string(name, name + std::char_traits<char16_t>::length(name));
  }
  EXPECT_EQ(list.Count(), 6);
}

TEST(SheetNameListTest, RenameKeepsBothNamesOnConflict) {
  SheetNameList list;
  list.Add(u"A");
  list.Add(u"B");
  list.Rename(u"A", u"A");  // own name: nothing
  EXPECT_THROW(list.Rename(u"A", u"B"), XlsError);
  int index = 0;
  EXPECT_TRUE(list.FindFullString(u"A", index));
  EXPECT_TRUE(list.FindFullString(u"B", index));
  list.Rename(u"A", u"C");
  EXPECT_FALSE(list.FindFullString(u"A", index));
  EXPECT_TRUE(list.FindFullString(u"C", index));
  EXPECT_THROW(list.Rename(u"missing", u"D"), XlsError);
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
}  // namespace xls::model
