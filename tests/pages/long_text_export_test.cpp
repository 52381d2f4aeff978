// A task text stored before the entry boxes were bounded, longer than a
// worksheet cell holds, is exported cut instead of failing the export.
#include <gmock/gmock.h>

#include <fstream>
#include <string>

#include "tests/pages/pages_fixture.h"
#include "xls/common/utf.h"
#include "xls/facade/xls_document.h"

namespace pages::testing {
namespace {

using LongTextExportTest = PagesTest;

TEST_F(LongTextExportTest, AProjectNameLongerThanACellIsExportedCut) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  const std::string names[] = {
      std::string(100000, 'x'),
      // The cut falls inside the pair: the pair goes whole.
      std::string(32766, 'a') + emoji + std::string(1000, 'b'),
  };
  database_->Run([&](soci::session& sql) {
    for (const std::string& name : names) {
      sql << "INSERT INTO zhoubao (sdate, sfabr, xiangmmc) VALUES ('2024-01-05 10:30:00', 'seed', :n)",
          soci::use(name);
    }
  });
  auto browser = LoggedIn("alice");
  auto res = browser->Post("btn1:click");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const std::filesystem::path path = dir_ / "got.xls";
  std::ofstream(path, std::ios::binary) << res->body;

  xls::facade::XlsDocument document;
  document.Connect();
  document.OpenFile(path.string());
  // Newest first: the second name in row 2, the first in row 3; column D.
  const std::string second = document.GetCellValue(2, 4).AsText();
  EXPECT_EQ(second, std::string(32766, 'a'));
  const std::string first = document.GetCellValue(3, 4).AsText();
  EXPECT_EQ(xls::Utf8ToUtf16(first).size(), 32767u);
  EXPECT_EQ(first, std::string(32767, 'x'));
  // The rest of the rows as before.
  EXPECT_DOUBLE_EQ(document.GetCellValue(2, 1).AsNumber(), 2);
  EXPECT_DOUBLE_EQ(document.GetCellValue(3, 1).AsNumber(), 1);
}

}  // namespace
}  // namespace pages::testing
