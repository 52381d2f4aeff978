// The errors of the palette and of saving: the palette's own texts, the
// system's error for a file that cannot be created, and a save in several
// formats under one name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/xls/facade/document_test_support.h"
#include "xls/common/xls_error.h"
#include "xls/facade/xls_adapter.h"
#include "xls/facade/xls_document.h"

namespace xls::facade {
namespace {

namespace fs = std::filesystem;

class SaveErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("save-errors-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    document_.Connect();
    document_.NewFile(1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  XlsDocument document_;
};

TEST_F(SaveErrorsTest, PaletteIndexErrorsUseThePaletteTexts) {
  // Without a PALETTE record the default table answers (entries 0 to 55).
  for (int bad : {0, 57}) {
    EXPECT_EQ(ErrorOf([&] { document_.GetColorPalette(bad); }),
              "The index \"" + std::to_string(bad - 1) + "\" of the property \"Palette index\" is not in the range 0-55");
    EXPECT_EQ(ErrorOf([&] { document_.SetColorPalette(bad, 1); }),
              "Too many entries for this kind of record (" + std::to_string(bad - 1) + " out of a maximum of 55)");
  }
  // A refused write adds no PALETTE record; a good one does, and the record answers from then on.
  EXPECT_EQ(document_.GetColorPalette(3), 0x0000FFu);
  document_.SetColorPalette(3, 0x112233);
  for (int bad : {0, 57}) {
    EXPECT_EQ(ErrorOf([&] { document_.GetColorPalette(bad); }),
              "The index \"" + std::to_string(bad - 1) +
                  "\" of the property \"Palette Color Index\" is not in the range 0-55");
    EXPECT_EQ(ErrorOf([&] { document_.SetColorPalette(bad, 1); }),
              "Too many entries for this kind of record (" + std::to_string(bad - 1) + " out of a maximum of 55)");
  }
  EXPECT_EQ(document_.GetColorPalette(3), 0x112233u);
}

TEST_F(SaveErrorsTest, AFileThatCannotBeCreatedReportsTheSystemError) {
  const fs::path missing = dir_ / "no-such-folder" / "out.xls";
  EXPECT_EQ(ErrorOf([&] { document_.Save(missing.string()); }),
            "Can't create file \"" + missing.string() + "\": " + std::strerror(ENOENT));
  // With overwriting allowed the file is written beside its name first: the
  // error still names the file asked for.
  document_.set_allow_overwriting_files(true);
  EXPECT_EQ(ErrorOf([&] { document_.Save(missing.string()); }),
            "Can't create file \"" + missing.string() + "\": " + std::strerror(ENOENT));
  // An existing file keeps its own text.
  const fs::path taken = dir_ / "taken.xls";
  document_.set_allow_overwriting_files(false);
  document_.Save(taken.string());
  EXPECT_EQ(ErrorOf([&] { document_.Save(taken.string()); }),
            "Can't write to file \"" + taken.string() + "\". Check it is not in use by another user");
}

TEST_F(SaveErrorsTest, ASaveInSeveralFormatsUnderOneNameWritesTheWorkbookOnce) {
  XlsAdapter adapter;
  adapter.save_format = SaveFormats{SaveFormat::kXLS, SaveFormat::kCSVComma, SaveFormat::kTabDelimited};
  XlsDocument document(&adapter);
  document.Connect();
  document.NewFile(1);
  const fs::path path = dir_ / "both.xls";
  EXPECT_EQ(ErrorOf([&] { document.Save(path.string()); }), "");
  EXPECT_EQ(fs::file_size(path), 14336u);
  // The name is still refused when it existed before the save.
  EXPECT_EQ(ErrorOf([&] { document.Save(path.string()); }),
            "Can't write to file \"" + path.string() + "\". Check it is not in use by another user");
}

}  // namespace
}  // namespace xls::facade
